// The command line of folivane-cli: arguments to the run's typed settings, and the few of the
// command line's own. Parsing only: it lists no folder, and the gutter and digit texts, which
// are converted as the window converts its boxes, wait for the moment the window converts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/page_list.h"
#include "spreads/join_request.h"

namespace fv::cli {

enum class Mode { Join, Plan, PrintOnly, Help, Version };

// --print and the options that go with it.
struct PrintChoice {
    std::string destination;  // --print=DEST; empty: the default destination
    std::int32_t copies = 1;
    bool manualDuplex = false;
    bool faceUp = false;
};

struct Options {
    Mode mode = Mode::Join;
    std::string sourceFolder;  // SOURCE, exactly as given
    std::string destFolder;    // DEST, exactly as given
    JoinSettings settings;     // everything but the gutter, which gutterText gives
    int jobs = 0;              // --jobs as given; 0: the cores (settings.jobs holds the count)
    std::optional<std::string> gutterText;  // --gutter TEXT
    std::optional<std::string> digitText;   // --digits TEXT
    PageOrder order = PageOrder::Window;
    bool quiet = false;
    std::optional<PrintChoice> print;  // --print: the booklet is printed once made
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

}  // namespace fv::cli
