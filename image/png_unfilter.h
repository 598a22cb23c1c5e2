// Undoing the five PNG scanline filters in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fv {

// Undoes filter type `filter` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) on the `n` bytes of
// `cur`. `prev` is the previous scanline, already unfiltered (zeros for the first scanline of
// a pass); `distance` is the filter's byte distance: bytes per pixel, at least 1. A filter
// type above 4 fails with Reason::Corrupt.
void unfilterScanline(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                      int filter);

// The same with plain byte loops only: what the fast paths above must match.
void unfilterScanlinePlain(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                           int filter);

}  // namespace fv
