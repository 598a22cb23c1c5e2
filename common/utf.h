// UTF-8 helpers: cutting text without splitting a character, reading one well-formed sequence,
// and comparing words of ASCII letters in any case. Invalid bytes are not repaired.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fv {

// The longest start of `utf8` of at most `limit` bytes that does not end inside a multi-byte
// sequence.
std::string utf8Prefix(std::string_view utf8, std::size_t limit);

// Whether a and b are the same bytes with ASCII letters taken in any case ("PNG", "png");
// other bytes must be equal, whatever the locale.
bool sameAsciiWordAnyCase(std::string_view a, std::string_view b);

// The well-formed UTF-8 sequence at byte `at` of `utf8`: its length in bytes and its code
// point. A length of 0 where none starts there: a stray or cut-off byte, an overlong form, a
// surrogate or a code point above U+10FFFF.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t code = 0;
};
Utf8Sequence utf8SequenceAt(std::string_view utf8, std::size_t at);

}  // namespace fv
