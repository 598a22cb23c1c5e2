// What a page file's header says before anything is decoded: the page's size, and the memory a
// read of it holds at its peak. For checks that must know every page before the first is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fv {

struct PageHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Bits per pixel of the page bitmap a read makes, at most: where the header cannot tell,
    // the larger case counts, as for decodeBytes.
    int bpp = 24;
    // Bytes the decoder holds at its peak (the page bitmap and the decoder's whole-image
    // buffers), at most: where the header cannot tell (a palette that may turn out to have
    // transparent entries), the larger case counts.
    std::size_t decodeBytes = 0;
};

// Reads a header from the first bytes of a file. Throws Failure as the format's reader does for
// a header it refuses, and Failure(Truncated) when the bytes end before the header does.
using PageHeaderReader = PageHeader (*)(std::span<const std::uint8_t> bytes);

}  // namespace fv
