// Integer conversion of a text and the decimal text of an integer, as the window's fields and
// the command line's options use them. No locale, no trimming beyond the leading spaces.
#pragma once

#include <cstdint>
#include <string>

namespace fv {

// Leading U+0020 spaces, one optional sign, then decimal digits within the signed 32-bit range
// or a hexadecimal prefix ("$", "x", "X", "0x", "0X") with up to FFFFFFFF (80000000 and above
// read as negative). Nothing may follow.
// Throws Failure(NotAnInteger, "'<text>' は整数ではありません").
std::int32_t StrToInt(const std::string& text);

// Plain decimal digits, "-" for negative values, no leading zeros.
std::string IntToStr(std::int64_t value);

}  // namespace fv
