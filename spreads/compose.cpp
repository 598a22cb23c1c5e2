// Composition of one spread inside the left page's bitmap: widen to L + R + Nodo, heighten to
// the taller page, copy the right page in at column L + Nodo. It neither scales nor aligns.
#include "spreads/compose.h"

#include <cstdint>

#include "common/failure.h"
#include "image/bitmap_geometry.h"

namespace fv {

void composeSpread(Bitmap& LeftImage, const Bitmap& RightImage, std::int32_t Nodo) {
    const std::int32_t L = LeftImage.width;
    const std::int32_t R = RightImage.width;
    const std::int32_t H =
        LeftImage.height < RightImage.height ? RightImage.height : LeftImage.height;
    // A gutter negative enough to swallow both pages leaves nothing to write.
    const std::int64_t width = std::int64_t{L} + R + Nodo;
    if (width < 1) throw Failure(Reason::OutOfRange, "spread narrower than one pixel");
    if (width > INT32_MAX) throw Failure(Reason::TooLarge, "spread too wide");

    // setWidth(L + R + Nodo), setHeight(H) and the copy of the right page's R x H rectangle to
    // column L + Nodo, in that order, done in one pass: rows below the right page keep the
    // fill, and the left page is copied once.
    resizeAndCopy(LeftImage, static_cast<std::int32_t>(width), H, L + Nodo, RightImage, R, H);
    LeftImage.hasSurface = true;
}

}  // namespace fv
