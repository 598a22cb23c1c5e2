// Overflow-checked size arithmetic. Every byte count that comes from a file's header goes
// through these before anything is allocated; they throw Failure(TooLarge), never wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/failure.h"

namespace fv {

inline std::size_t checkedMul(std::size_t a, std::size_t b) {
    std::size_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw Failure(Reason::TooLarge, "size overflow");
    return r;
}

inline std::size_t checkedAdd(std::size_t a, std::size_t b) {
    std::size_t r;
    if (__builtin_add_overflow(a, b, &r)) throw Failure(Reason::TooLarge, "size overflow");
    return r;
}

// Largest pixel buffer a page or spread may have, the most a page read may hold at its peak
// (pixels and decoder buffers together), and the largest page file read. A 4299 x 6071 page at 32
// bits per pixel needs 105 MB and an A2 page at 600 dpi (9921 x 14031) 418 MB at 24 bits; a hostile
// header asking for 65535 x 65535 x 4 (17 GB) is refused instead (docs/formats/limits.md).
inline constexpr std::size_t kMaxPixelBytes = 1'000'000'000;

}  // namespace fv
