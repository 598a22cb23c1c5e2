// Cutting and decoding of UTF-8 text: see utf.h.
#include "common/utf.h"

#include <algorithm>

namespace fv {

// Cuts, decodes and compares UTF-8 text byte by byte, without state or locale. The cut looks at
// the first byte left out and steps back while that is a continuation byte: "aé" cut to 2 bytes
// gives "a".
std::string utf8Prefix(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) return std::string(utf8);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return std::string(utf8.substr(0, end));
}

// `at` must be below utf8.size(), since the lead byte is read unchecked.
Utf8Sequence utf8SequenceAt(std::string_view utf8, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0, min = 0;
    if (lead < 0x80) {
        return {1, lead};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return {};
    }
    // Subtracting from the size avoids the overflow that at + length could have.
    if (utf8.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E3 81 82 goes 3, C1, 3042.
        code = code << 6 | (byte(at + k) & 0x3F);
    }
    // E0 80 80 decodes to 0, below the 800 a three-byte form must reach, so it is refused as
    // overlong.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {length, code};
}

bool sameAsciiWordAnyCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace fv
