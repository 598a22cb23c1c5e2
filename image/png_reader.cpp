// Not built yet: replaced by the real implementation.
#include "image/png_reader.h"
#include "common/failure.h"

namespace fv {
Bitmap readPng(std::span<const std::uint8_t> bytes, const PngReadOptions&) { (void)bytes; throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
