// Not built yet: replaced by the real implementation.
#include "platform/platform.h"
#include "common/failure.h"

namespace fv {
namespace platform {
std::string expandFullPath(const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
PathKind pathKind(const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
std::vector<std::string> listFiles(const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
int compareNames(const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace platform
}  // namespace fv
