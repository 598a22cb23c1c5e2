// folivane-cli: the batch front end. It lists, plans and joins with the engine's own functions
// and turns their outcome into text on standard error and an exit status; it holds no logic of
// the run itself.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/progress.h"
#include "common/failure.h"
#include "pages/name_plan.h"
#include "pages/page_list.h"
#include "spreads/imposition.h"
#include "spreads/join_run.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitSpreadFailed = 1;
constexpr int kExitRefused = 2;
constexpr int kExitInterrupted = 130;  // the shell's status for a run ended by Ctrl-C

// Set by SIGINT, SIGTERM and SIGHUP, read by the run between spreads.
volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void onStopSignal(int) {
    gStopRequested = 1;
}

// SA_RESTART: a signal must not turn a page read or a file write into a failure of the run;
// the run notices the flag between spreads and ends cleanly instead. A closed terminal (SIGHUP)
// stops the run the same way, so that no temporary file is left behind.
void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void printMessage(const std::string& text) {
    fv::cli::writeStderr(text + "\n");
}

int usageError(const std::string& error) {
    printMessage("folivane-cli: " + error);
    printMessage("Try 'folivane-cli --help'.");
    return kExitRefused;
}

// The plan refuses what the run would refuse before reading any image, with the same message
// or the same failure.
int printPlan(const fv::JoinInput& input) {
    if (const std::string refusal = fv::pageListRefusal(input.pages); !refusal.empty()) {
        printMessage(refusal);
        return kExitRefused;
    }
    const fv::JoinSettings settings = fv::settingsOf(input);  // throws as the run would
    std::string out;
    for (std::size_t k = 0; k < input.names.size() && k < input.pages.size() / 2; ++k) {
        const fv::SpreadPages p = fv::spreadPages(k, settings.binding);
        out += input.names[k] + "\t" + input.pages[static_cast<std::size_t>(p.left)] + "\t" +
               input.pages[static_cast<std::size_t>(p.right)] + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        printMessage("folivane-cli: the plan could not be written to standard output");
        return kExitSpreadFailed;
    }
    return kExitDone;
}

int join(const fv::JoinInput& input, bool quiet) {
    // Progress sent to a reader that went away must not end the run halfway through a file.
    signal(SIGPIPE, SIG_IGN);
    fv::cli::Progress progress(input.names, isatty(STDERR_FILENO) == 1, quiet);
    std::string failureLine;

    fv::JoinUi ui;
    ui.showMessage = [&](const std::string& text, fv::RunMessage kind) {
        if (kind == fv::RunMessage::Done) return;  // the window's alone
        progress.message(text);
        // A terminal user has no other way to learn which spread failed and why.
        if (kind == fv::RunMessage::SpreadFailed && !failureLine.empty())
            progress.message(failureLine);
    };
    ui.setStatus = [&](int panel, const std::string& text) {
        if (panel == 1 && !text.empty()) progress.started(text);
    };
    ui.setProgressMax = [](std::int32_t max) {
        if (max < 0) throw fv::progressRangeFailure();
    };
    ui.stepProgress = [&] { progress.written(); };
    ui.spreadFailed = [&](const fv::SpreadFailure& f) {
        failureLine = f.name.empty() ? f.cause : "spread " + f.name + ": " + f.cause;
    };
    ui.stopRequested = [] { return gStopRequested != 0; };

    const fv::JoinOutcome outcome = fv::runJoin(input, ui);
    if (outcome == fv::JoinOutcome::Refused) return kExitRefused;
    progress.finished(input.destFolder);
    switch (outcome) {
        case fv::JoinOutcome::Completed:
            return kExitDone;
        case fv::JoinOutcome::Failed:
            return kExitSpreadFailed;
        default:
            return kExitInterrupted;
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
    try {
        fv::JoinInput input = o.input;
        input.pages = fv::listPages(input.sourceFolder);
        input.names = fv::planNames(static_cast<std::int32_t>(input.pages.size()), input.naming);
        if (o.mode == fv::cli::Mode::Plan) return printPlan(input);
        if (gStopRequested != 0) return kExitInterrupted;
        return join(input, o.quiet);
    } catch (const fv::Failure& f) {
        // Everything that escapes the run comes before its first page: a folder check, an
        // integer conversion, a refused progress maximum.
        printMessage(f.message());
        return kExitRefused;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        printMessage(std::string("folivane-cli: ") + e.what());
        return kExitSpreadFailed;
    }
}
