// Composition of one spread inside the left page's bitmap: widen, then heighten, then copy
// the right page to the right of the gutter. No scaling, no alignment, no third bitmap. The
// spread's geometry comes from one function, which the booklet PDF draws from as well.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace fv {

struct PageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Where one page lies in its spread: columns x to x + width - 1, rows 0 to height - 1 (its
// half), and the columns its picture moves within that half (creep: right for the left page,
// left for the right page). Whatever the picture leaves open in its half takes that page
// bitmap's fill colour; what moves past the half's edge is gone. |shift| <= width.
struct PagePlace {
    std::int32_t x = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t shift = 0;
};

// A spread: width x height pixels, the two pages where the composition puts them; every pixel
// no page covers (the gutter, below the shorter page) takes the spread's fill colour. Where a
// negative gutter makes the halves overlap, the right page lies over the left one.
struct SpreadGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PagePlace left;
    PagePlace right;
};

// The spread of pages of these sizes with a gutter of `gutter` pixels and `creep` columns of
// creep. Throws Failure(OutOfRange) when the spread would be narrower than one pixel and
// Failure(TooLarge) when it would be wider than 2^31 - 1.
SpreadGeometry spreadGeometry(PageSize left, PageSize right, std::int32_t gutter,
                              std::int32_t creep = 0);

// `left` becomes the spread (L + R + gutter wide, as high as the taller page) in the left
// page's pixel format. Throws as spreadGeometry does.
void composeSpread(Bitmap& left, const Bitmap& right, std::int32_t gutter);

// The same with creep: each page's picture is first moved within its own bitmap by its
// place's shift (the open columns taking that bitmap's fill colour), then composed.
void composeSpread(Bitmap& left, Bitmap& right, std::int32_t gutter, std::int32_t creep);

}  // namespace fv
