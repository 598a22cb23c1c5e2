// Names and paths as folivane-cli prints them: control characters, characters that reorder a
// line's display, bytes that are not UTF-8 and the backslash are escaped, so that a page name
// can neither break a line of the plan apart nor drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace fv::cli {

// "\\" for a backslash, "\t", "\n" and "\r", and "\xHH" for every byte of any other control
// character (U+0000 to U+001F, U+007F to U+009F), of a bidirectional control (U+202A to U+202E,
// U+2066 to U+2069) and of anything that is not UTF-8. Everything else stays as it is.
std::string escaped(std::string_view text);

}  // namespace fv::cli
