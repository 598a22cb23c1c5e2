// folivane-cli's printing: --print's checks before any page is read, the booklet sent once it is
// made (or as it is, with --print-only), the prompt between the two passes of a manual duplex
// on the terminal, and the outcome as English lines on standard error and an exit status. The
// rules are the engine's (spreads/print_booklet.h).
#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "spreads/paper.h"

namespace fv::cli {

// Why --print cannot go ahead, found before any page is read: a manual duplex without a
// terminal to ask on, a destination the print system does not know or whose queue is stopped,
// a paper (`paper`, where the run sets one) the destination does not list. Empty when it can.
std::string printRefusalBeforeRun(const PrintChoice& choice, const std::optional<Paper>& paper);

// Prints the booklet PDF at `path`. The exit status: 0 printed, 1 printing failed (the print
// system's reason printed), 2 refused before anything was sent, 130 stopped by a signal.
int printBookletFile(const PrintChoice& choice, const std::string& path, bool quiet);

}  // namespace fv::cli
