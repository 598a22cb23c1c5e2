// The output name plan: sheet numbers padded by zeroPadded, an optional prefix, side a or b.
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

std::string zeroPadded(std::int32_t number, std::int32_t digits) {
    const std::string text = IntToStr(number);
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t width = std::min(digits, kMaxPaddedDigits);
    if (width <= length) return text;
    return std::string(static_cast<std::size_t>(width - length), '0') + text;
}

std::vector<std::string> planNames(std::int32_t pageCount, const Naming& naming) {
    const std::int32_t spreadCount = pageCount / 2;
    const std::int32_t digits =
        naming.digits.value_or(static_cast<std::int32_t>(IntToStr(spreadCount).size()));

    std::vector<std::string> names;
    for (std::int32_t n = 0; n < spreadCount; ++n) {
        std::string name = naming.prefix;
        name += zeroPadded(n / 2 + 1, digits);
        name += n % 2 == 1 ? "b" : "a";
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace fv
