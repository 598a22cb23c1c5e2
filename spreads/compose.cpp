// Not built yet: replaced by the real implementation.
#include "spreads/compose.h"
#include "common/failure.h"

namespace fv {
void composeSpread(Bitmap&, const Bitmap&, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
