// Not built yet: replaced by the real implementation.
#include "spreads/imposition.h"
#include "common/failure.h"

namespace fv {
SpreadPages impose(std::int32_t, std::int32_t, int) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
