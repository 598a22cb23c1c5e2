// The command line of folivane-cli: arguments to the values of the window's controls that
// they stand for. Parsing only: it lists no folder and converts no number the run converts.
#pragma once

#include <string>
#include <vector>

#include "spreads/join_run.h"

namespace fv::cli {

enum class Mode { Join, Plan, Help, Version };

struct Options {
    Mode mode = Mode::Join;
    // The window's controls: SOURCE and DEST exactly as given; pages and names stay empty
    // (the listing and the name plan fill them).
    JoinInput input;
    bool quiet = false;
};

struct ParseResult {
    Options options;
    std::string error;  // a usage error when not empty
};

// `args` excludes the program name.
ParseResult parseArguments(const std::vector<std::string>& args);

// The text of --help (also shown, shortened, after a usage error).
std::string usageText();

}  // namespace fv::cli
