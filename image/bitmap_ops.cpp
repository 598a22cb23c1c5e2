// Not built yet: replaced by the real implementation.
#include "image/bitmap_ops.h"
#include "common/failure.h"

namespace fv {
// The definitions here throw before touching their arguments, so even a resize to the same size
// fails. The first three share their signatures with bitmap_geometry.cpp, so one program cannot
// link both files.
void setWidth(Bitmap&, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
void setHeight(Bitmap&, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
void copyRect(Bitmap&, std::int32_t, const Bitmap&, std::int32_t, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
Rgb pixelColor(const Bitmap&, std::int32_t, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
void rowToRgb(const Bitmap&, std::int32_t, std::uint8_t*) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
