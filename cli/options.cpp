// Parsing of folivane-cli's arguments: see options.h. Every option may be given as
// "--name VALUE" or "--name=VALUE"; "--" ends the options, so a folder may begin with "-".
#include "cli/options.h"

#include <climits>
#include <cstddef>

namespace fv::cli {
namespace {

// "png, jpg or bmp": the words of every format.
std::string formatWords() {
    const auto formats = imageFormats();
    std::string words;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) words += i + 1 == formats.size() ? " or " : ", ";
        words += formats[i].word;
    }
    return words;
}

// A whole number from 1 up, decimal digits only; 0 for anything else.
int positiveNumber(const std::string& text) {
    if (text.empty()) return 0;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(value);
}

bool takesValue(const std::string& name) {
    return name == "--binding" || name == "--format" || name == "--gutter" || name == "--prefix" ||
           name == "--digits" || name == "--jobs";
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    JoinInput& in = o.input;
    bool plan = false;
    bool optionsEnded = false;
    std::vector<std::string> folders;

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (takesValue(name) && !hasValue) {
            if (k + 1 >= args.size()) {
                result.error = "option " + name + " needs a value";
                return result;
            }
            value = args[++k];
            hasValue = true;
        } else if (!takesValue(name) && hasValue) {
            result.error = "option " + name + " takes no value";
            return result;
        }

        if (name == "--help") {
            o.mode = Mode::Help;
            return result;
        } else if (name == "--version") {
            o.mode = Mode::Version;
            return result;
        } else if (name == "--plan") {
            plan = true;
        } else if (name == "--quiet") {
            o.quiet = true;
        } else if (name == "--binding") {
            if (value == "right") {
                in.bindingIndex = 0;
            } else if (value == "left") {
                in.bindingIndex = 1;
            } else {
                result.error = "--binding takes right or left, not '" + value + "'";
                return result;
            }
        } else if (name == "--format") {
            const ImageFormat* format = formatByWord(value);
            if (format == nullptr) {
                result.error = "--format takes " + formatWords() + ", not '" + value + "'";
                return result;
            }
            in.format = std::string(format->label);
        } else if (name == "--gutter") {
            in.gutterEnabled = true;
            in.gutterText = value;
        } else if (name == "--prefix") {
            in.naming.prefixEnabled = true;
            in.naming.prefixText = value;
        } else if (name == "--digits") {
            in.naming.fixedDigitsEnabled = true;
            in.naming.digitText = value;
        } else if (name == "--jobs") {
            in.jobs = positiveNumber(value);
            if (in.jobs == 0) {
                result.error = "--jobs takes a whole number from 1 up, not '" + value + "'";
                return result;
            }
        } else {
            result.error = "unknown option " + name;
            return result;
        }
    }

    o.mode = plan ? Mode::Plan : Mode::Join;
    const std::size_t wanted = plan ? 1 : 2;
    if (folders.size() != wanted) {
        result.error =
            plan ? "--plan takes one folder, SOURCE" : "two folders are needed, SOURCE and DEST";
        return result;
    }
    in.sourceFolder = folders[0];
    if (!plan) in.destFolder = folders[1];
    return result;
}

std::string usageText() {
    return "Usage:\n"
           "  folivane-cli [OPTIONS] SOURCE DEST      join the pages of SOURCE into spread files "
           "in DEST\n"
           "  folivane-cli --plan [OPTIONS] SOURCE    print the plan, write nothing\n"
           "  folivane-cli --help | --version\n"
           "\n"
           "Options:\n"
           "  --binding right|left   binding direction (default right)\n"
           "  --format png|jpg|bmp   format of the spread files (default png)\n"
           "  --gutter TEXT          blank gutter of TEXT pixels between the two pages\n"
           "  --prefix TEXT          TEXT in front of every spread name\n"
           "  --digits TEXT          the sheet number padded to TEXT digits (default: automatic)\n"
           "  --plan                 print NAME<TAB>LEFT<TAB>RIGHT per spread instead of joining\n"
           "  --quiet                no progress output\n"
           "  --jobs N               at most N spreads compressed and written at once\n"
           "                         (default: the number of cores)\n"
           "\n"
           "Exit status: 0 done, 1 a spread failed, 2 refused before any page was read,\n"
           "130 interrupted.\n";
}

}  // namespace fv::cli
