// A real number as plain decimal text, for the numbers a PDF file and the command line's
// messages write: fixed notation (no exponent), at most so many decimals. No locale, no
// grouping, no parsing.
#pragma once

#include <string>

namespace fv {

// `value` rounded to at most `decimals` decimals, trailing zeros and a trailing point dropped;
// "-0" is "0" ("12.5", "0.333333", "3").
std::string decimalText(double value, int decimals);

}  // namespace fv
