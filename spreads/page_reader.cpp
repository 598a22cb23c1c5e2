// Not built yet: replaced by the real implementation.
#include "spreads/page_reader.h"
#include "common/failure.h"

namespace fv {
std::string pagePath(const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
void AFAssign(Bitmap&, const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
