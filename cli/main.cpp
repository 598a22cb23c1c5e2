// folivane-cli: the batch front end. It lists, plans and joins with the engine's own functions
// and turns their typed outcome into text on standard error and an exit status; it holds no
// logic of the run itself. Every refusal and failure prints the window's text (when the window
// has one) on a line of its own, then one English line naming the operand or file and the cause.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/escape.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/printing.h"
#include "cli/progress.h"
#include "cli/terminal_events.h"
#include "common/failure.h"
#include "common/integer.h"
#include "common/messages.h"
#include "image/formats.h"
#include "pages/name_plan.h"
#include "pages/page_list.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "spreads/book.h"
#include "spreads/booklet.h"
#include "spreads/destination.h"
#include "spreads/join_run.h"

namespace {

// Names shown in a warning about skipped files before "...".
constexpr std::size_t kNamesShown = 3;

using fv::cli::kExitDone;
using fv::cli::kExitFailed;
using fv::cli::kExitInterrupted;
using fv::cli::kExitRefused;
using fv::cli::quoted;

void printLine(const std::string& text) {
    fv::cli::writeStderr(text + "\n");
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

int refuse(const fv::JoinRefusal& refusal, const fv::cli::RefusalContext& about) {
    return refuse(fv::refusalText(refusal), fv::cli::refusalCause(refusal, about));
}

// The refusal of a gutter or digit text that is not an integer.
int refuseNumber(const fv::Failure& f, const char* option, const std::string& text,
                 const char* what) {
    return refuse(f.message(), std::string(option) + " " + quoted(text) + ": " + what);
}

// The plan of an accepted page list.
int printPlan(const fv::JoinRequest& request) {
    const fv::Book book(request, request.sourceFolder);
    // A page name always has an extension, so "(blank)" can never be one.
    const auto page = [&](std::int32_t index) {
        return index == fv::kBlankPage
                   ? std::string("(blank)")
                   : fv::cli::escaped(request.pages[static_cast<std::size_t>(index)]);
    };
    std::string out;
    for (std::size_t k = 0; k < book.namedSpreadCount(); ++k) {
        const fv::SpreadPages p = book.spread(k);
        out += fv::cli::escaped(*book.name(k)) + "\t" + page(p.left) + "\t" + page(p.right) + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        printLine(context("the plan could not be written to standard output"));
        return kExitFailed;
    }
    return kExitDone;
}

// The booklet just made, printed: a refusal now comes after files were written, so it counts as
// printing that failed.
int printMadeBooklet(const fv::cli::PrintChoice& print, const std::string& path, bool quiet) {
    const int status = fv::cli::printBookletFile(print, path, quiet);
    return status == kExitRefused ? kExitFailed : status;
}

// --print-only: DEST's booklet as it is.
int printOnly(const fv::cli::Options& o) {
    fv::platform::watchStopSignals();
    const std::string refusal = fv::cli::printRefusalBeforeRun(*o.print, std::nullopt);
    if (!refusal.empty()) return refuse("", refusal);
    return fv::cli::printBookletFile(*o.print, fv::bookletPath(o.destFolder, o.settings.prefix),
                                     o.quiet);
}

int join(const fv::JoinRequest& request, const fv::cli::RefusalContext& about, bool quiet,
         const std::optional<fv::cli::PrintChoice>& print) {
    // Progress sent to a reader that went away must not end the run halfway through a file.
    fv::platform::ignoreBrokenPipe();
    fv::cli::Progress progress(request.names,
                               fv::platform::isTerminal(fv::platform::StdStream::Error), quiet);
    fv::cli::TerminalEvents events(progress);

    const fv::JoinResult result = fv::runJoin(request, events);
    if (result.outcome == fv::JoinOutcome::Refused) {
        progress.message(fv::cli::escaped(fv::refusalText(*result.refusal)));
        progress.message(context(fv::cli::refusalCause(*result.refusal, about)));
        return kExitRefused;
    }
    if (result.outcome == fv::JoinOutcome::Failed) {
        progress.message(fv::messageText(fv::Message::SpreadFailed));
        // A terminal user has no other way to learn which spread failed and why.
        progress.message(context(fv::cli::failureCause(*result.failure)));
    }
    if (events.booklet().empty())
        progress.finished(request.destFolder);
    else
        progress.finishedBooklet(events.booklet(), result.outcome == fv::JoinOutcome::Completed);
    switch (result.outcome) {
        case fv::JoinOutcome::Completed:
            return print ? printMadeBooklet(*print, events.booklet(), quiet) : kExitDone;
        case fv::JoinOutcome::Failed:
            return kExitFailed;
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
                          fv::cli::pageExtensions() + "): " + names));
    }
    if (o.order == fv::PageOrder::Window) {
        if (const auto surprise = fv::numberOrderSurprise(listing.pages)) {
            printLine(warning(quoted(surprise->first) + " comes before " +
                              quoted(surprise->second) +
                              ": digits are compared as characters; --order natural compares "
                              "numbers as numbers"));
        }
    }
    if (o.jobs > 0 && o.settings.jobs < static_cast<std::size_t>(o.jobs)) {
        printLine(warning("--jobs " + fv::IntToStr(o.jobs) + ": at most " +
                          fv::IntToStr(static_cast<std::int64_t>(fv::kMaxJobs)) +
                          " spreads are made at once"));
    }
}

// --digits TEXT as the window reads its digit box: an empty text keeps the automatic count.
fv::Naming namingOf(const fv::cli::Options& o) {
    fv::Naming naming;
    naming.prefix = o.settings.prefix;
    if (o.digitText && !o.digitText->empty()) naming.digits = fv::StrToInt(*o.digitText);
    return naming;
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
    if (o.mode == fv::cli::Mode::PrintOnly) return printOnly(o);

    fv::platform::watchStopSignals();
    fv::PageListing listing;
    try {
        listing = fv::listPageFolder(o.sourceFolder, o.order);
    } catch (const fv::Failure& f) {
        return refuse(f.message(), "source folder " + quoted(o.sourceFolder) + ": " +
                                       fv::cli::sourceFolderCause(f));
    }
    warnAboutListing(listing, o);

    fv::JoinRequest request;
    request.pages = listing.pages;
    request.sourceFolder = o.sourceFolder;
    request.destFolder = o.destFolder;
    request.settings = o.settings;
    try {
        request.names = fv::spreadNamesOf(request.pages.size(), o.settings.pad, namingOf(o));
    } catch (const fv::Failure& f) {
        return refuseNumber(f, "--digits", o.digitText.value_or(""), "not a whole number");
    }
    const fv::cli::RefusalContext about{o.sourceFolder,    o.destFolder,      request.pages.size(),
                                        listing.readError, o.settings.prefix, o.settings.creep};

    // The plan refuses what the run would refuse before reading any image, in its order.
    if (const auto refusal = fv::pageListRefusal(request.pages, o.settings.pad))
        return refuse(fv::JoinRefusal{*refusal, {}}, about);
    try {
        if (o.gutterText) request.settings.gutter = fv::StrToInt(*o.gutterText);
    } catch (const fv::Failure& f) {
        return refuseNumber(f, "--gutter", *o.gutterText, "not a whole number of pixels");
    }
    if (request.settings.gutter < 0) {
        return refuse(fv::messageText(fv::Message::NegativeGutter, *o.gutterText),
                      "--gutter " + quoted(*o.gutterText) + ": the pages would overlap");
    }
    if (o.mode == fv::cli::Mode::Plan) return printPlan(request);
    if (o.print) {
        const std::optional<fv::Paper> paper =
            o.settings.paper ? std::optional(o.settings.paper->size) : std::nullopt;
        const std::string refusal = fv::cli::printRefusalBeforeRun(*o.print, paper);
        if (!refusal.empty()) return refuse("", refusal);
    }

    try {
        if (const auto refusal = fv::destinationRefusal(request)) return refuse(*refusal, about);
        if (fv::platform::stopSignalled()) return kExitInterrupted;
        return join(request, about, o.quiet, o.print);
    } catch (const fv::Failure& f) {
        // What escapes the run comes before its first page: the source folder that cannot be
        // made absolute.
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
        return kExitFailed;
    }
}
