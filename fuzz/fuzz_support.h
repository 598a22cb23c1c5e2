// What the fuzz targets share: the lowered page limit, and aborting on a broken page invariant
// (the invariants themselves are in page_invariants.h, shared with the reader tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/bitmap.h"

namespace fv::fuzz {

// Pages above this are refused in the fuzz build: a tiny file may declare a page of a gigabyte
// whose missing data decodes to something, which is right but too slow to fuzz.
inline constexpr std::size_t kMaxPixelBytes = std::size_t{16} << 20;

// Aborts, saying why, when a page check (fuzz/page_invariants.h) found something wrong.
inline void require(const std::string& fault) {
    if (fault.empty()) return;
    std::fprintf(stderr, "page invariant broken: %s\n", fault.c_str());
    std::abort();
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
