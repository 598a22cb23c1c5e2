// The primitives that composition is made of: resizing with the fill colour, copying a
// rectangle with conversion into the destination's pixel format (pixel_convert.h), a blank
// page like another and a sideways shift. No scaling, no blending.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace fv {

// Set the width (height kept) or the height (width kept). The same size does nothing;
// otherwise a new buffer filled with fillColor gets the old pixels at its top-left corner.
// 1/4/8 bpp fill with the nearest colour-table entry. The fourth byte of 32 bpp fill pixels is
// 0 for a black fill of a bitmap with the alpha mark (transparent black, like the pixels a
// read gives it) and 255 otherwise. Row padding of a new buffer is zero.
void setWidth(Bitmap& bitmap, std::int32_t width);
void setHeight(Bitmap& bitmap, std::int32_t height);

// Copies the w x h rectangle at (0, 0) of `src` to (dx, 0) of `dst`, converting each pixel to
// `dst`'s format (nearest colour-table entry for 1/4/8 bpp, 5-5-5 or mask packing for 16, ...).
// Parts of the rectangle outside either bitmap are clipped; destination rows that lie below
// the source's last row keep what they hold. Nearest entry: least squared RGB distance, the
// first entry on ties. A 32 bpp destination keeps the fourth byte of a 32 bpp source, except
// that a source without the alpha mark copied into one with it gets 255 (opaque); pixels of
// other sources get 255.
void copyRect(Bitmap& dst, std::int32_t dx, const Bitmap& src, std::int32_t w, std::int32_t h);

// setWidth(width), setHeight(height), then copyRect(dx, src, w, h), with the same result but
// one pass over one new buffer: the area the copy covers is never filled first. The same size
// allocates nothing. Throws before changing `dst` when the new buffer cannot be had.
void resizeAndCopy(Bitmap& dst, std::int32_t width, std::int32_t height, std::int32_t dx,
                   const Bitmap& src, std::int32_t w, std::int32_t h);

// A bitmap of the size, pixel format and attributes of `like` (its drawing-surface state
// aside), every pixel `colour` (the nearest colour-table entry for 1/4/8 bpp; opaque in a
// 32 bpp bitmap with the alpha mark). Throws as allocatePixels does.
Bitmap blankLike(const Bitmap& like, Rgb colour);

// Moves the picture `dx` columns to the right (left for a negative dx) within the same size:
// columns pushed past an edge are gone, the columns left open take the fill colour.
void shiftColumns(Bitmap& bitmap, std::int32_t dx);

}  // namespace fv
