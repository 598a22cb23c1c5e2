// UTF-8 helpers: a length counted in UTF-16 code units, as the folder checks count a path, and
// cutting text without splitting a character. Invalid bytes count as one unit each and are not
// repaired.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fv {

std::size_t utf16Length(std::string_view utf8);

// The longest start of `utf8` of at most `limit` bytes that does not end inside a multi-byte
// sequence.
std::string utf8Prefix(std::string_view utf8, std::size_t limit);

}  // namespace fv
