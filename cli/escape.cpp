// Escaping of printed text: see escape.h.
#include "cli/escape.h"

#include <cstdint>

#include "common/utf.h"

namespace fv::cli {
namespace {

// Makes text printable by decoding it one UTF-8 sequence at a time and copying, shortening or
// hex-escaping each. hidden picks the characters that must not reach the terminal, and appendHex
// writes one byte as two hex digits.
bool hidden(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

void appendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [length, code] = utf8SequenceAt(text, i);
        // A length of 0 marks a byte that starts no valid sequence. Stepping over that one byte
        // alone lets decoding pick up again at the next.
        if (length == 0) {
            appendHex(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (code == '\\') {
            // Doubling keeps a name that really holds the characters \x1b distinct from an escaped
            // control byte.
            out += "\\\\";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (hidden(code)) {
            // The bytes are escaped, not the code point: U+202E comes out as \xe2\x80\xae.
            for (std::size_t k = 0; k < length; ++k)
                appendHex(out, static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace fv::cli
