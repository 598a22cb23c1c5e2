// Composition of one spread inside the left page's bitmap: widen, then heighten, then copy
// the right page to the right of the gutter. No scaling, no alignment, no third bitmap.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace fv {

// left becomes the spread (L + R + gutter wide, as high as the taller page) in the left
// page's pixel format. Throws Failure when the spread would be narrower than one pixel.
void composeSpread(Bitmap& left, const Bitmap& right, std::int32_t gutter);

}  // namespace fv
