// The output name plan: sheet numbers padded by ZeroUme, an optional prefix, side a or b.
// It reads no control and touches no file; the window and the command line show its list.
#include "pages/name_plan.h"

#include <algorithm>

#include "common/integer.h"

namespace fv {
namespace {

// Padding stops here: a file name holds at most 255 units on every file system we write to,
// so a capped name was unwritable anyway, while a digit count of 2^31 would exhaust memory.
constexpr std::int32_t kMaxPaddedDigits = 1024;

}  // namespace

std::string ZeroUme(std::int32_t MotoInt, std::int32_t KetaInt) {
    const std::string digits = IntToStr(MotoInt);
    const auto tmpInt = static_cast<std::int32_t>(digits.size());
    const std::int32_t width = std::min(KetaInt, kMaxPaddedDigits);
    if (width <= tmpInt) return digits;
    return std::string(static_cast<std::size_t>(width - tmpInt), '0') + digits;
}

std::vector<std::string> planNames(std::int32_t pageCount, const NamingOptions& options) {
    const std::int32_t spreadCount = pageCount / 2;
    const std::int32_t KetaInt = options.fixedDigitsEnabled && !options.digitText.empty()
                                     ? StrToInt(options.digitText)
                                     : static_cast<std::int32_t>(IntToStr(spreadCount).size());
    const bool withPrefix = options.prefixEnabled && !options.prefixText.empty();

    std::vector<std::string> names;
    for (std::int32_t n = 0; n < spreadCount; ++n) {
        std::string name = withPrefix ? options.prefixText : std::string();
        name += ZeroUme(n / 2 + 1, KetaInt);
        name += n % 2 == 1 ? "b" : "a";
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace fv
