// The standard streams as a terminal program sees them: whether one is a terminal, how many
// columns it has, and writing a whole text to one. Nothing of what is written or why.
#pragma once

#include <string_view>

namespace fv::platform {

enum class StdStream { Output, Error };

bool isTerminal(StdStream stream);

// The terminal's width in columns; 0 when the stream is no terminal or does not say.
int terminalColumns(StdStream stream);

// Writes all of `text` in as few writes as the system allows, going on after an interrupted
// write; gives up in silence when the stream refuses it, since there is nowhere left to say so.
void writeAll(StdStream stream, std::string_view text);

}  // namespace fv::platform
