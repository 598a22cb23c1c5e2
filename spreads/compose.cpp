// Composition of one spread inside the left page's bitmap: widen to L + R + gutter, heighten to
// the taller page, copy the right page in at column L + gutter. It neither scales nor aligns.
#include "spreads/compose.h"

#include <cstdint>

#include "common/failure.h"
#include "image/bitmap_geometry.h"

namespace fv {

void composeSpread(Bitmap& left, const Bitmap& right, std::int32_t gutter) {
    const std::int32_t L = left.width;
    const std::int32_t R = right.width;
    const std::int32_t H = left.height < right.height ? right.height : left.height;
    // A gutter negative enough to swallow both pages leaves nothing to write.
    const std::int64_t width = std::int64_t{L} + R + gutter;
    if (width < 1) throw Failure(Reason::OutOfRange, "spread narrower than one pixel");
    if (width > INT32_MAX) throw Failure(Reason::TooLarge, "spread too wide");

    // setWidth(L + R + gutter), setHeight(H) and the copy of the right page's R x H rectangle to
    // column L + gutter, in that order, done in one pass: rows below the right page keep the
    // fill, and the left page is copied once.
    resizeAndCopy(left, static_cast<std::int32_t>(width), H, L + gutter, right, R, H);
    left.hasSurface = true;
}

}  // namespace fv
