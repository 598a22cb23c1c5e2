// Not built yet: replaced by the real implementation.
#include "image/bmp_writer.h"
#include "common/failure.h"

namespace fv {
void writeBmp(const Bitmap&, const ByteSink&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
