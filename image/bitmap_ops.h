// The primitives that composition is made of: resizing with the fill colour and copying a
// rectangle with conversion into the destination's pixel format. No scaling, no blending.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace fv {

// Set the width (height kept) or the height (width kept). The same size does nothing;
// otherwise a new buffer filled with fillColor gets the old pixels at its top-left corner.
void setWidth(Bitmap& bitmap, std::int32_t width);
void setHeight(Bitmap& bitmap, std::int32_t height);

// Copies the w x h rectangle at (0, 0) of `src` to (dx, 0) of `dst`, converting each pixel to
// `dst`'s format (nearest colour-table entry for 1/4/8 bpp, 5-5-5 or mask packing for 16, ...).
// Parts of the rectangle outside either bitmap are clipped; destination rows that lie below
// the source's last row keep what they hold.
void copyRect(Bitmap& dst, std::int32_t dx, const Bitmap& src, std::int32_t w, std::int32_t h);

// The colour of one pixel, and a whole row as 8-bit red, green, blue triples (for writers).
Rgb pixelColor(const Bitmap& bitmap, std::int32_t x, std::int32_t y);
void rowToRgb(const Bitmap& bitmap, std::int32_t y, std::uint8_t* rgbOut);

}  // namespace fv
