// Composition of one spread inside the left page's bitmap: widen to L + R + Nodo, heighten to
// the taller page, copy the right page in at column L + Nodo. It neither scales nor aligns.
#include "spreads/compose.h"

#include <algorithm>
#include <cstdint>

#include "common/failure.h"
#include "image/bitmap_ops.h"

namespace fv {

SpreadGeometry spreadGeometry(PageSize left, PageSize right, std::int32_t Nodo,
                              std::int32_t creep) {
    const std::int32_t L = left.width;
    const std::int32_t R = right.width;
    // A gutter negative enough to swallow both pages leaves nothing to write.
    const std::int64_t width = std::int64_t{L} + R + Nodo;
    if (width < 1) throw Failure(Reason::OutOfRange, "spread narrower than one pixel");
    if (width > INT32_MAX) throw Failure(Reason::TooLarge, "spread too wide");
    SpreadGeometry g;
    g.width = static_cast<std::int32_t>(width);
    g.height = std::max(left.height, right.height);
    const std::int32_t toFold = std::max(creep, 0);
    g.left = {0, L, left.height, std::min(toFold, L)};
    g.right = {L + Nodo, R, right.height, -std::min(toFold, R)};
    return g;
}

void composeSpread(Bitmap& LeftImage, const Bitmap& RightImage, std::int32_t Nodo) {
    const SpreadGeometry g = spreadGeometry({LeftImage.width, LeftImage.height},
                                            {RightImage.width, RightImage.height}, Nodo);
    // setWidth(L + R + Nodo), setHeight(H) and the copy of the right page's R x H rectangle to
    // column L + Nodo, in that order, done in one pass: rows below the right page keep the
    // fill, and the left page is copied once.
    resizeAndCopy(LeftImage, g.width, g.height, g.right.x, RightImage, g.right.width, g.height);
    LeftImage.hasSurface = true;
}

void composeSpread(Bitmap& LeftImage, Bitmap& RightImage, std::int32_t Nodo, std::int32_t creep) {
    const SpreadGeometry g = spreadGeometry({LeftImage.width, LeftImage.height},
                                            {RightImage.width, RightImage.height}, Nodo, creep);
    shiftColumns(LeftImage, g.left.shift);
    shiftColumns(RightImage, g.right.shift);
    composeSpread(LeftImage, RightImage, Nodo);
}

}  // namespace fv
