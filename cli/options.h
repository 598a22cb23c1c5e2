// The command line of folivane-cli: arguments to the values of the window's controls that
// they stand for. Parsing only: it lists no folder and converts no number the run converts.
#pragma once

#include <string>
#include <vector>

#include "pages/name_plan.h"

namespace fv::cli {

enum class Mode { Join, Plan, Help, Version };

struct Options {
    Mode mode = Mode::Join;
    std::string source;            // Edit_Moto, exactly as given
    std::string dest;              // Edit_Saki, exactly as given
    int bindingIndex = 0;          // Cmb_Toji: 0 = "右綴じ", 1 = "左綴じ"
    std::string format = "PNG";    // Cmb_Opt text
    bool gutterEnabled = false;    // Box_Nodo
    std::string gutterText = "0";  // Edit_Nodo
    NamingOptions naming;          // Box_Name, Edit_Name, Box_Zero, Edit_Keta
    bool quiet = false;
    int jobs = 1;  // set to the core count unless --jobs says otherwise
};

struct ParseResult {
    Options options;
    std::string error;  // a usage error when not empty
};

// `args` excludes the program name. `defaultJobs` is used when --jobs is absent.
ParseResult parseArguments(const std::vector<std::string>& args, int defaultJobs);

// The text of --help (also shown, shortened, after a usage error).
std::string usageText();

}  // namespace fv::cli
