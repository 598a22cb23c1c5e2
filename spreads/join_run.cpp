// Not built yet: replaced by the real implementation.
#include "spreads/join_run.h"

namespace fv {
Failure progressRangeFailure() { return Failure(Reason::OutOfRange, "not built yet"); }
JoinOutcome runJoin(const JoinInput&, const JoinUi&) { throw progressRangeFailure(); }
}  // namespace fv
