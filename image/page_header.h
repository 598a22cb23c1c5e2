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

// What was wrong with a page file that its reader still made a page of: its data ends early
// (the rest of the page is filled) or is corrupt (the page is made of what could be read).
enum class PageDamage { None, EndsEarly, Corrupt };

// The words for a damage, as a warning's end: "data ends early: the rest of the page is
// filled"; empty for None.
inline const char* pageDamageWords(PageDamage damage) {
    switch (damage) {
        case PageDamage::EndsEarly:
            return "data ends early: the rest of the page is filled";
        case PageDamage::Corrupt:
            return "data is corrupt: the page is made of what could be read";
        default:
            return "";
    }
}

// Reads a header from the first bytes of a file. Throws Failure as the format's reader does for
// a header it refuses, and Failure(Truncated) when the bytes end before the header does.
using PageHeaderReader = PageHeader (*)(std::span<const std::uint8_t> bytes);

}  // namespace fv
