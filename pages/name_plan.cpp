// Not built yet: replaced by the real implementation.
#include "pages/name_plan.h"
#include "common/failure.h"

namespace fv {
std::string ZeroUme(std::int32_t, std::int32_t) { throw Failure(Reason::Unsupported, "not built yet"); }
std::vector<std::string> planNames(std::int32_t, const NamingOptions&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
