// Not built yet: replaced by the real implementation.
#include "image/bmp_reader.h"
#include "common/failure.h"

namespace fv {
Bitmap readBmp(std::span<const std::uint8_t> bytes) { (void)bytes; throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
