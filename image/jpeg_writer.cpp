// Not built yet: replaced by the real implementation.
#include "image/jpeg_writer.h"
#include "common/failure.h"

namespace fv {
void writeJpeg(const Bitmap&, const ByteSink&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
