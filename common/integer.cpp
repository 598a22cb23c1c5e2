// Integer conversion: see integer.h.
#include "common/integer.h"

#include "common/failure.h"
#include "common/messages.h"

namespace fv {
namespace {

// Converts between text and integers, with every refusal of StrToInt leaving through this one
// throw, which quotes the whole input and not just the bad character. StrToInt skips spaces, takes
// a sign, then a prefix, and the prefix picks the hexadecimal or the decimal loop.
[[noreturn]] void notAnInteger(const std::string& text) {
    throw Failure(Reason::NotAnInteger, messageText(Message::NotAnInteger, text));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches an empty text, spaces alone, a lone sign and a prefix without digits, none of which
    // the loops below would refuse.
    if (i == n) notAnInteger(text);

    if (hex) {
        std::uint64_t value = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) notAnInteger(text);
            value = value * 16 + static_cast<unsigned>(d);
            // Checked after every digit, so value never grows far enough to overflow 64 bits,
            // however long the text is.
            if (value > 0xFFFFFFFFu) notAnInteger(text);
        }
        // Hexadecimal values wrap into the signed range: FFFFFFFF is -1.
        const auto bits = static_cast<std::uint32_t>(negative ? 0u - value : value);
        return static_cast<std::int32_t>(bits);
    }

    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') notAnInteger(text);
        value = value * 10 + (c - '0');
        // Lets 2147483648 through because "-2147483648" is valid; without a minus sign the check
        // after the loop refuses it.
        if (value > 2147483648LL) notAnInteger(text);
    }
    if (negative) value = -value;
    if (value > 2147483647LL) notAnInteger(text);
    return static_cast<std::int32_t>(value);
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace fv
