// Not built yet: replaced by the real implementation.
#include "spreads/spread_writer.h"
#include "common/failure.h"

namespace fv {
std::string spreadPath(const std::string&, const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
void writeSpread(const Bitmap&, const std::string&, const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
void writeFileAtomically(const std::string&, const std::function<void(const ByteSink&)>&) { throw Failure(Reason::Unsupported, "not built yet"); }
PendingFile writeSpreadPending(const Bitmap&, const std::string&, const std::string&, const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
void commitPending(PendingFile&) { throw Failure(Reason::Unsupported, "not built yet"); }
void discardPending(PendingFile&) noexcept {}
}  // namespace fv
