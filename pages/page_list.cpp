// Not built yet: replaced by the real implementation.
#include "pages/page_list.h"
#include "common/failure.h"

namespace fv {
void SearchFile(const std::string&, std::vector<std::string>&) { throw Failure(Reason::Unsupported, "not built yet"); }
std::string extensionOf(const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
void sortPageOrder(std::vector<std::string>&) { throw Failure(Reason::Unsupported, "not built yet"); }
std::vector<std::string> listPages(const std::string&) { throw Failure(Reason::Unsupported, "not built yet"); }
}  // namespace fv
