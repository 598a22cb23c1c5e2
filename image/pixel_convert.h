// Pixels from one pixel format into another: the colour of a pixel and whole rows as RGB or
// 4-byte pixels (what the writers take), and the row conversion and fill rows that the
// geometry primitives (bitmap_geometry.h) are made of. No scaling, no blending, no dithering:
// a converted pixel is the nearest one the destination can hold.
#pragma once

#include <cstdint>
#include <memory>

#include "image/bitmap.h"

namespace fv {

// The colour of one pixel, and a whole row as 8-bit red, green, blue triples. 5- and 6-bit
// samples of 16 bpp widen by repeating their high bits: (v << 3) | (v >> 2) and
// (v << 2) | (v >> 4). An index beyond the colour table reads as black.
Rgb pixelColor(const Bitmap& bitmap, std::int32_t x, std::int32_t y);
void rowToRgb(const Bitmap& bitmap, std::int32_t y, std::uint8_t* rgbOut);

// A whole row as 4-byte pixels: blue, green, red, then the fourth byte of a 32 bpp bitmap as
// it is, or 255 for the other depths. Colours as rowToRgb gives them.
void rowToBgrx(const Bitmap& bitmap, std::int32_t y, std::uint8_t* bgrxOut);

// Converts runs of pixels of `src`'s format into rows of `dst`'s format (nearest colour-table
// entry for 1/4/8 bpp: least squared RGB distance, the first entry on ties; 5-5-5 or mask
// packing for 16, ...). A 32 bpp destination keeps the fourth byte of a 32 bpp source, except
// that a source without the alpha mark converted into one with it gets 255 (opaque); pixels
// of other sources get 255. The way is chosen once: bytes as they are, an index map between
// two colour tables, or through 4-byte pixels. Throws Failure(OutOfMemory).
class RowConverter {
  public:
    // Runs are at most `maxRun` pixels long.
    RowConverter(const Bitmap& dst, const Bitmap& src, std::int32_t maxRun);
    ~RowConverter();
    // Pixels [sx, sx + n) of a source row to pixels [dx, dx + n) of a destination row.
    void convert(const std::uint8_t* srcRow, std::int32_t sx, std::uint8_t* dstRow, std::int32_t dx,
                 std::int32_t n);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A bitmap's fill colour in its own format, ready to be set into spans of its rows: the
// nearest colour-table entry for 1/4/8 bpp; the fourth byte of 32 bpp is 0 for a black fill
// of a bitmap with the alpha mark (transparent black, like the pixels a read gives it) and 255
// otherwise. Throws Failure(OutOfMemory).
class FillRow {
  public:
    explicit FillRow(const Bitmap& bitmap);
    ~FillRow();
    // Sets pixels [x0, x1) of `row` to the fill; nothing when x1 <= x0.
    void fill(std::uint8_t* row, std::int32_t x0, std::int32_t x1) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fv
