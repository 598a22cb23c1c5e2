// The standard streams as a terminal program sees them: whether one is a terminal, how many
// columns it has, and writing a whole text to one. Nothing of what is written or why.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fv::platform {

enum class StdStream { Output, Error, Input };

bool isTerminal(StdStream stream);

// The terminal's width in columns; 0 when the stream is no terminal or does not say.
int terminalColumns(StdStream stream);

// Writes all of `text` in as few writes as the system allows, going on after an interrupted
// write; gives up in silence when the stream refuses it, since there is nowhere left to say so.
void writeAll(StdStream stream, std::string_view text);

// One line of standard input, without its newline, read byte by byte so that nothing after it
// is taken from the stream. Nothing at the end of the input, on a read error, or once `stop`
// says so (it is asked a few times a second while the line is awaited).
std::optional<std::string> readInputLine(const std::function<bool()>& stop);

}  // namespace fv::platform
