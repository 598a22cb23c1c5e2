// Composition of one spread inside the left page's bitmap: widen to L + R + gutter, heighten to
// the taller page, copy the right page in at column L + gutter. It neither scales nor aligns.
#include "spreads/compose.h"

#include <algorithm>
#include <cstdint>

#include "common/failure.h"
#include "image/bitmap_geometry.h"

namespace fv {

SpreadGeometry spreadGeometry(PageSize left, PageSize right, std::int32_t gutter,
                              std::int32_t creep) {
    const std::int32_t L = left.width;
    const std::int32_t R = right.width;
    // A gutter negative enough to swallow both pages leaves nothing to write.
    const std::int64_t width = std::int64_t{L} + R + gutter;
    if (width < 1) throw Failure(Reason::OutOfRange, "spread narrower than one pixel");
    if (width > INT32_MAX) throw Failure(Reason::TooLarge, "spread too wide");
    SpreadGeometry g;
    g.width = static_cast<std::int32_t>(width);
    g.height = std::max(left.height, right.height);
    const std::int32_t toFold = std::max(creep, 0);
    g.left = {0, L, left.height, std::min(toFold, L)};
    g.right = {L + gutter, R, right.height, -std::min(toFold, R)};
    return g;
}

void composeSpread(Bitmap& left, const Bitmap& right, std::int32_t gutter) {
    const SpreadGeometry g =
        spreadGeometry({left.width, left.height}, {right.width, right.height}, gutter);
    // setWidth(L + R + gutter), setHeight(H) and the copy of the right page's R x H rectangle to
    // column L + gutter, in that order, done in one pass: rows below the right page keep the
    // fill, and the left page is copied once.
    resizeAndCopy(left, g.width, g.height, g.right.x, right, g.right.width, g.height);
    left.hasSurface = true;
}

void composeSpread(Bitmap& left, Bitmap& right, std::int32_t gutter, std::int32_t creep) {
    const SpreadGeometry g =
        spreadGeometry({left.width, left.height}, {right.width, right.height}, gutter, creep);
    shiftColumns(left, g.left.shift);
    shiftColumns(right, g.right.shift);
    composeSpread(left, right, gutter);
}

}  // namespace fv
