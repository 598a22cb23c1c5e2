// The command line of folivane-cli: arguments to the values of the window's controls that
// they stand for, and the few settings of the command line's own. Parsing only: it lists no
// folder and converts no number the run converts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/page_list.h"
#include "spreads/join_run.h"

namespace fv::cli {

enum class Mode { Join, Plan, Help, Version };

struct Options {
    Mode mode = Mode::Join;
    // The window's controls: SOURCE and DEST exactly as given; pages and names stay empty
    // (the listing and the name plan fill them).
    JoinInput input;
    PageOrder order = PageOrder::Window;
    bool quiet = false;
};

struct ParseResult {
    Options options;
    std::string error;  // a usage error when not empty
};

// `args` excludes the program name. Long options take "--name VALUE" or "--name=VALUE", short
// ones "-j N" or "-jN"; "--" ends the options, so a folder may begin with "-". An option given
// twice: the last one stands.
ParseResult parseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string usageText();

// "a, b or c", as the English lines list formats and extensions.
std::string listedWithOr(const std::vector<std::string_view>& items);

}  // namespace fv::cli
