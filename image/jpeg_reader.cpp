// Not built yet: replaced by the real implementation.
#include "image/jpeg_reader.h"
#include "common/failure.h"

namespace fv {
Bitmap readJpeg(std::span<const std::uint8_t> bytes) { (void)bytes; throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
