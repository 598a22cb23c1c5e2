// What the fuzz targets share: the lowered page limit and the checks every page must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/bitmap.h"

namespace fv::fuzz {

// Pages above this are refused in the fuzz build: a tiny file may declare a page of a gigabyte
// whose missing data decodes to something, which is right but too slow to fuzz.
inline constexpr std::size_t kMaxPixelBytes = std::size_t{16} << 20;

// Aborts unless the size fields match the buffer and the colour table fits the depth. Only a
// reader that makes empty pages passes `emptyAllowed`.
inline void checkLayout(const Bitmap& page, bool emptyAllowed) {
    const std::int32_t least = emptyAllowed ? 0 : 1;
    if (page.width < least || page.height < least || !page.pixels) std::abort();
    if (page.stride != rowStride(page.width, page.bpp)) std::abort();
    const bool indexed = page.bpp <= 8;
    if (indexed && page.colorTable.size() > (std::size_t{1} << page.bpp)) std::abort();
    if (!indexed && !page.colorTable.empty()) std::abort();
}

// Reads every byte of the page, so that the sanitizers see any pixel left unwritten or out of
// bounds.
inline void touchEveryByte(const Bitmap& page) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < page.byteSize(); ++i) sum += page.pixels[i];
    volatile unsigned sink = sum;
    (void)sink;
}

}  // namespace fv::fuzz
