// folivane-cli: the batch front end. It lists, plans and joins with the engine's own functions
// and turns their outcome into text on standard error and an exit status; it holds no logic of
// the run itself. Every refusal and failure prints the window's text (when the window has one)
// on a line of its own, then one English line naming the operand or file and the cause.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "common/failure.h"
#include "common/integer.h"
#include "image/formats.h"
#include "pages/name_plan.h"
#include "pages/page_list.h"
#include "platform/process.h"
#include "spreads/imposition.h"
#include "spreads/join_run.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitSpreadFailed = 1;
constexpr int kExitRefused = 2;
constexpr int kExitInterrupted = 130;  // the shell's status for a run ended by Ctrl-C

// Names shown in a warning about skipped files before "...".
constexpr std::size_t kNamesShown = 3;

// Set by SIGINT, SIGTERM and SIGHUP, read by the run between spreads.
volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void onStopSignal(int) {
    gStopRequested = 1;
}

// SA_RESTART: a signal must not turn a page read or a file write into a failure of the run;
// the run notices the flag between spreads and ends cleanly instead. A closed terminal (SIGHUP)
// stops the run the same way, so that no unfinished file is left behind.
void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void printLine(const std::string& text) {
    fv::cli::writeStderr(text + "\n");
}

// 'TEXT', escaped: an operand as the English lines quote it.
std::string quoted(const std::string& text) {
    return "'" + fv::cli::escaped(text) + "'";
}

// The English line after a message: "folivane-cli: " and what it is about.
std::string context(const std::string& text) {
    return "folivane-cli: " + text;
}

std::string warning(const std::string& text) {
    return "folivane-cli: warning: " + text;
}

// `error` quotes the command line as given, so it is escaped whole.
int usageError(const std::string& error) {
    printLine(context(fv::cli::escaped(error)));
    printLine("Try 'folivane-cli --help'.");
    return kExitRefused;
}

// A refusal before any page is read: the window's text, the English line, exit status 2. The
// window's text may hold what the user typed (a gutter that is not a number), so it is escaped.
int refuse(const std::string& windowText, const std::string& english) {
    if (!windowText.empty()) printLine(fv::cli::escaped(windowText));
    printLine(context(english));
    return kExitRefused;
}

// The English line of a failure of the folder checks.
std::string sourceFolderCause(const fv::Failure& f) {
    switch (f.reason()) {
        case fv::Reason::PathNotFound:
            return "not found";
        case fv::Reason::PathTooLong:
            return "path too long for the system";
        case fv::Reason::PathInvalidChars:
            return "empty, or holds a control character";
        case fv::Reason::PathSystemError:
            return "cannot be made absolute: " + f.message();
        default:
            return f.message();
    }
}

// ".png, .jpg or .bmp": the extensions of the formats a page may have.
std::string pageExtensions() {
    std::vector<std::string_view> extensions;
    for (const fv::ImageFormat& f : fv::imageFormats())
        if (f.read != nullptr) extensions.push_back(f.extension);
    return fv::cli::listedWithOr(extensions);
}

// The English line of a page list the run refuses.
std::string pageListCause(fv::RunMessage refusal, const fv::JoinInput& input,
                          const std::string& readError) {
    if (refusal == fv::RunMessage::NotFourfold) {
        return fv::IntToStr(static_cast<std::int64_t>(input.pages.size())) +
               " pages: the page count must be a multiple of 4 (--pad adds blank pages)";
    }
    if (!readError.empty())
        return "source folder " + quoted(input.sourceFolder) + ": cannot be read: " + readError;
    return "source folder " + quoted(input.sourceFolder) +
           ": no page images (files ending in exactly " + pageExtensions() + ")";
}

// The refusal of a gutter or digit text that is not an integer.
int refuseNumber(const fv::Failure& f, const char* option, const std::string& text,
                 const char* what) {
    return refuse(f.message(), std::string(option) + " " + quoted(text) + ": " + what);
}

// The plan of an accepted page list; refuses the settings as the run would.
int printPlan(const fv::JoinInput& input) {
    const fv::JoinSettings settings = fv::settingsOf(input);  // throws as the run would
    const fv::Imposition imposition = fv::impositionOf(settings, input.pages.size());
    // A page name always has an extension, so "(blank)" can never be one.
    const auto page = [&](std::int32_t index) {
        return index == fv::kBlankPage
                   ? std::string("(blank)")
                   : fv::cli::escaped(input.pages[static_cast<std::size_t>(index)]);
    };
    std::string out;
    for (std::size_t k = 0; k < input.names.size() && k < imposition.spreadCount(); ++k) {
        const fv::SpreadPages p = imposition.spread(k);
        out += fv::cli::escaped(input.names[k]) + "\t" + page(p.left) + "\t" + page(p.right) + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        printLine(context("the plan could not be written to standard output"));
        return kExitSpreadFailed;
    }
    return kExitDone;
}

// The destination folder checked as the run will use it, before any page is read.
int refuseDestination(const fv::JoinSettings& settings) {
    const fv::DestinationCheck check = fv::checkDestination(settings);
    const std::string folder = "destination folder " + quoted(settings.destFolder);
    const char* windowText = fv::messageText(check.problem);
    switch (check.problem) {
        case fv::DestinationProblem::None:
            return kExitDone;
        case fv::DestinationProblem::Missing:
            return refuse(windowText, folder + ": not found");
        case fv::DestinationProblem::NotFolder:
            return refuse(windowText, folder + ": not a folder");
        case fv::DestinationProblem::NotWritable:
            return refuse(windowText, folder + ": cannot be written: " + check.reason);
        case fv::DestinationProblem::IsSource:
            return refuse(windowText, folder +
                                          ": the source folder itself; the spreads would be "
                                          "taken for pages by the next run");
    }
    return kExitDone;
}

int join(const fv::JoinInput& input, const std::string& readError, bool quiet) {
    // Progress sent to a reader that went away must not end the run halfway through a file.
    signal(SIGPIPE, SIG_IGN);
    fv::cli::Progress progress(input.names, isatty(STDERR_FILENO) == 1, quiet);
    std::string failureLine;

    fv::JoinUi ui;
    ui.showMessage = [&](const std::string& text, fv::RunMessage kind) {
        switch (kind) {
            case fv::RunMessage::Done:
                return;  // the window's alone
            case fv::RunMessage::NoPages:
            case fv::RunMessage::NotFourfold:
                progress.message(text);
                progress.message(context(pageListCause(kind, input, readError)));
                return;
            case fv::RunMessage::FolderInUse:
                progress.message(text);
                progress.message(context("destination folder " + quoted(input.destFolder) +
                                         ": in use by another run"));
                return;
            case fv::RunMessage::SpreadFailed:
                progress.message(text);
                // A terminal user has no other way to learn which spread failed and why.
                if (!failureLine.empty()) progress.message(context(failureLine));
                return;
        }
    };
    ui.setStatus = [&](int panel, const std::string& text) {
        if (panel == 1 && !text.empty()) progress.started(text);
    };
    ui.setProgressMax = [](std::int32_t max) {
        if (max < 0) throw fv::progressRangeFailure();
    };
    ui.stepProgress = [&] { progress.written(); };
    ui.spreadFailed = [&](const fv::SpreadFailure& f) {
        failureLine =
            fv::cli::escaped(f.name.empty() ? f.cause : "spread " + f.name + ": " + f.cause);
    };
    ui.stopRequested = [] { return gStopRequested != 0; };
    std::string booklet;
    ui.bookletStarted = [&](const std::string& path, int dpi, fv::DpiSource from,
                            const std::string& page) {
        booklet = path;
        const std::string why = from == fv::DpiSource::Setting ? "--dpi"
                                : from == fv::DpiSource::PageFile
                                    ? "stored in " + quoted(page)
                                    : quoted(page) + " stores none; the default";
        progress.note("writing " + fv::cli::escaped(path) + " at " + fv::IntToStr(dpi) + " dpi (" +
                      why + ")");
    };
    ui.emptyPage = [&](const std::string& page) {
        progress.message(warning("page " + quoted(page) +
                                 " is an empty image: its spread holds the other page alone"));
    };

    const fv::JoinOutcome outcome = fv::runJoin(input, ui);
    if (outcome == fv::JoinOutcome::Refused) return kExitRefused;
    if (booklet.empty())
        progress.finished(input.destFolder);
    else
        progress.finishedBooklet(booklet, outcome == fv::JoinOutcome::Completed);
    switch (outcome) {
        case fv::JoinOutcome::Completed:
            return kExitDone;
        case fv::JoinOutcome::Failed:
            return kExitSpreadFailed;
        default:
            return kExitInterrupted;
    }
}

// One line each for what passes in silence in the window but would surprise here.
void warnAboutListing(const fv::PageListing& listing, const fv::cli::Options& o) {
    if (!listing.nearMisses.empty()) {
        std::string names;
        for (std::size_t i = 0; i < listing.nearMisses.size() && i < kNamesShown; ++i)
            names += (i > 0 ? ", " : "") + quoted(listing.nearMisses[i]);
        if (listing.nearMisses.size() > kNamesShown) names += ", ...";
        printLine(warning(fv::IntToStr(static_cast<std::int64_t>(listing.nearMisses.size())) +
                          " file(s) left out for the spelling of their extension (pages end in "
                          "exactly " +
                          pageExtensions() + "): " + names));
    }
    if (o.order == fv::PageOrder::Window) {
        if (const auto surprise = fv::numberOrderSurprise(listing.pages)) {
            printLine(warning(quoted(surprise->first) + " comes before " +
                              quoted(surprise->second) +
                              ": digits are compared as characters; --order natural compares "
                              "numbers as numbers"));
        }
    }
    if (o.input.jobs > 0 && fv::jobsFor(o.input.jobs) < static_cast<std::size_t>(o.input.jobs)) {
        printLine(warning("--jobs " + fv::IntToStr(o.input.jobs) + ": at most " +
                          fv::IntToStr(static_cast<std::int64_t>(fv::kMaxJobs)) +
                          " spreads are made at once"));
    }
}

int run(const std::vector<std::string>& args) {
    const fv::cli::ParseResult parsed = fv::cli::parseArguments(args);
    if (!parsed.error.empty()) return usageError(parsed.error);
    const fv::cli::Options& o = parsed.options;
    if (o.mode == fv::cli::Mode::Help) {
        std::fputs(fv::cli::usageText().c_str(), stdout);
        return kExitDone;
    }
    if (o.mode == fv::cli::Mode::Version) {
        std::fputs("folivane-cli " FOLIVANE_VERSION "\n", stdout);
        return kExitDone;
    }

    installStopHandlers();
    fv::JoinInput input = o.input;
    fv::PageListing listing;
    try {
        listing = fv::listPageFolder(input.sourceFolder, o.order);
    } catch (const fv::Failure& f) {
        return refuse(f.message(),
                      "source folder " + quoted(input.sourceFolder) + ": " + sourceFolderCause(f));
    }
    input.pages = listing.pages;
    warnAboutListing(listing, o);
    try {
        // Blank pages count like any other: the names cover the padded book.
        const std::size_t bookPages = fv::pageSlots(input.pages.size(), input.pad).size();
        input.names = fv::planNames(static_cast<std::int32_t>(bookPages), input.naming);
    } catch (const fv::Failure& f) {
        return refuseNumber(f, "--digits", input.naming.digitText, "not a whole number");
    }

    try {
        // The plan refuses what the run would refuse before reading any image, in its order.
        if (const auto refusal = fv::pageListRefusal(input.pages, input.pad)) {
            return refuse(fv::messageText(*refusal),
                          pageListCause(*refusal, input, listing.readError));
        }
        if (o.mode == fv::cli::Mode::Plan) return printPlan(input);
        if (const int refused = refuseDestination(fv::settingsOf(input)); refused != kExitDone)
            return refused;
        if (gStopRequested != 0) return kExitInterrupted;
        return join(input, listing.readError, o.quiet);
    } catch (const fv::Failure& f) {
        // What escapes the run comes before its first page: the gutter text, a refused
        // progress maximum.
        if (f.reason() == fv::Reason::NotAnInteger)
            return refuseNumber(f, "--gutter", input.gutterText, "not a whole number of pixels");
        return refuse(f.message(), "the run was refused: " + fv::cli::escaped(f.message()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a run started with standard error closed would otherwise
    // write its progress into the first file it opens. Where even /dev/null cannot be opened
    // the run is refused, silently, as there is nowhere to say so.
    if (!fv::platform::ensureStandardDescriptors()) return kExitRefused;
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        printLine(context(fv::cli::escaped(e.what())));
        return kExitSpreadFailed;
    }
}
