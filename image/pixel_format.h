// Facts of the page bitmap's pixel formats that the codecs and the bitmap primitives share:
// which bit depths exist, the standard colour masks, the plain 32-bit layout and colour-table
// entries as 4-byte pixels. The layouts themselves are described in bitmap.h.
#pragma once

#include <cstdint>
#include <span>

#include "image/bitmap.h"

namespace fv {

// The bit depths a page bitmap may have.
constexpr bool isBitDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}
// The depths whose pixels are colour-table indices.
constexpr bool isIndexedDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8;
}

inline constexpr BitMasks kMasks555{0x00007C00, 0x000003E0, 0x0000001F};
inline constexpr BitMasks kMasks565{0x0000F800, 0x000007E0, 0x0000001F};
inline constexpr BitMasks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF};

// The red, green and blue masks by which a 16 or 32 bpp bitmap's pixels are laid out: its own
// masks; 5-6-5 (16) or 8-8-8 (32) when it is marked as laid out by masks without masks of its
// own; 5-5-5 (16) or 8-8-8 (32) when it is not marked.
BitMasks effectiveMasks(const Bitmap& bitmap);

// Plain BGRX: 32 bpp laid out as blue, green, red and a fourth byte (effective masks 8-8-8),
// which codecs and conversions take as it lies in memory.
bool isPlainBgrx(const Bitmap& bitmap);

// Colour-table entries as 4-byte pixels: blue, green, red, then `fourth`. Indices beyond the
// table are black with the same fourth byte.
struct PaletteBgrx {
    std::uint8_t entry[256][4];
};
PaletteBgrx paletteBgrx(std::span<const Rgb> table, std::uint8_t fourth);

}  // namespace fv
