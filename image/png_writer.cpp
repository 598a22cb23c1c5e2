// Not built yet: replaced by the real implementation.
#include "image/png_writer.h"
#include "common/failure.h"

namespace fv {
void writePng(const Bitmap&, const ByteSink&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
