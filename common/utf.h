// UTF-8 helpers for the places where a length is counted in UTF-16 code units, as the folder
// checks count a path. Invalid UTF-8 bytes count as one unit each; they are not repaired.
#pragma once

#include <cstddef>
#include <string_view>

namespace fv {

std::size_t utf16Length(std::string_view utf8);

}  // namespace fv
