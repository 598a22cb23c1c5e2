// UTF-16 length and cutting of UTF-8 text: see utf.h.
#include "common/utf.h"

namespace fv {

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t seq = 1;
        if (lead >= 0xF0 && lead < 0xF8)
            seq = 4;
        else if (lead >= 0xE0)
            seq = 3;
        else if (lead >= 0xC0)
            seq = 2;
        if (i + seq > utf8.size()) seq = 1;
        units += seq == 4 ? 2 : 1;  // a code point above U+FFFF needs a surrogate pair
        i += seq;
    }
    return units;
}

std::string utf8Prefix(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) return std::string(utf8);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return std::string(utf8.substr(0, end));
}

}  // namespace fv
