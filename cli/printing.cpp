// folivane-cli's printing: see printing.h.
#include "cli/printing.h"

#include <cstdio>
#include <variant>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/escape.h"
#include "cli/exit_status.h"
#include "common/failure.h"
#include "platform/printing.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "spreads/print_booklet.h"

namespace fv::cli {
namespace {

// Papers of a destination named in a refusal before "...": enough to choose from.
constexpr std::size_t kPapersShown = 8;

// Writes one whole line: the program's prefix goes before the text and the newline after it, so
// callers pass the text without either.
void line(const std::string& text) {
    platform::writeAll(platform::StdStream::Error, "folivane-cli: " + text + "\n");
}

// Whole millimetres print without a decimal, others with one: 210000 gives "210", 215900 gives
// "215.9".
std::string millimetres(std::int64_t micrometres) {
    char text[32];
    if (micrometres % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(micrometres / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(micrometres) / 1000);
    return text;
}

// "A4 (210 x 297 mm)", or the size alone where no paper of ours has it.
std::string paperText(std::int64_t width, std::int64_t height) {
    const std::string size = millimetres(width) + " x " + millimetres(height) + " mm";
    if (const NamedPaper* named = namedPaperNear(width, height))
        return std::string(named->name) + " (" + size + ")";
    return size;
}

// The phrase is shared by the refusals and the job reports, and starts in lower case because it
// also stands inside sentences.
std::string destinationText(const std::string& name) {
    return "destination " + quoted(name);
}

// The destinations the print system knows, for the refusal of one it does not.
std::string knownDestinations() {
    // The result begins with "; " so that it can be appended straight to a refusal.
    std::string names;
    try {
        for (const platform::PrintDestination& dest : platform::printDestinations())
            names += (names.empty() ? "" : ", ") + quoted(dest.name);
    } catch (const Failure&) {
        // Failing to list the destinations must not hide the refusal being built, so the refusal
        // simply goes out without the list.
        return "";
    }
    return names.empty() ? "; it knows none" : "; it knows " + names;
}

// Builds two lists from one walk over the media: `listed`, cut at kPapersShown, shows what the
// destination offers, while `hint` collects the papers known by name from the whole list, as
// values for --paper.
std::string paperRefusal(const PrintRefusal& r) {
    std::string listed, hint;
    std::size_t shown = 0;
    for (const Medium& medium : r.listed) {
        if (isSizeRange(medium)) continue;
        const NamedPaper* named = namedPaperNear(medium.width, medium.height);
        if (named != nullptr && hint.find(named->name) == std::string::npos)
            hint += std::string(hint.empty() ? "" : ", ") + std::string(named->name);
        // `shown` goes on counting after the list is full, which is how the ellipsis below knows
        // that something was left out: eight fixed sizes give no "...", a ninth gives it. A medium
        // near no named paper appears under its own name, escaped.
        if (shown++ < kPapersShown)
            listed += (listed.empty() ? "" : ", ") +
                      (named ? std::string(named->name) : escaped(medium.name));
    }
    if (shown > kPapersShown) listed += ", ...";
    if (hint.empty() && !r.listed.empty())
        hint =
            millimetres(r.listed.front().width) + "x" + millimetres(r.listed.front().height) + "mm";
    return "the booklet's paper, " + paperText(r.width, r.height) + ", is not one that " +
           destinationText(r.destination) + " lists (" + (listed.empty() ? "none" : listed) +
           "): make the booklet with --paper and one of them" +
           (hint.empty() ? "" : " (" + hint + ")");
}

// `path` is used only by the refusals about the booklet itself (unreadable, odd page count, mixed
// sizes), so a caller that has no booklet yet can pass an empty one.
std::string refusalText(const PrintRefusal& r, const std::string& path) {
    const std::string why = r.detail.empty() ? "" : ": " + escaped(r.detail);
    switch (r.kind) {
        case PrintRefusal::Kind::NoDefault:
            return "--print: the print system has no default destination; name one with "
                   "--print=DEST" +
                   knownDestinations();
        case PrintRefusal::Kind::UnknownDestination:
            return "--print: the print system knows no " + destinationText(r.destination) +
                   knownDestinations();
        case PrintRefusal::Kind::Stopped:
            return destinationText(r.destination) + " is stopped" + why +
                   "; start it again or choose another";
        case PrintRefusal::Kind::NotAccepting:
            return destinationText(r.destination) + " does not accept jobs" + why;
        case PrintRefusal::Kind::UnreadableBooklet:
            return "booklet " + quoted(path) + " cannot be printed" + why;
        case PrintRefusal::Kind::OddPageCount:
            return "booklet " + quoted(path) + " has " + std::to_string(r.pageCount) +
                   " pages: a manual duplex prints both sides of every sheet, an even count";
        case PrintRefusal::Kind::MixedSizes:
            return "booklet " + quoted(path) +
                   " has pages of different sizes: make it with --paper, every page one paper";
        case PrintRefusal::Kind::PaperNotListed:
            return paperRefusal(r);
    }
    // A new Kind needs its own case above: printRefusalBeforeRun hands this text on, and there an
    // empty string means that printing can go ahead.
    return {};
}

// The refusal of the manual duplex that `destination` falls back on, one side per pass, where
// there is no terminal to ask on before side b (--manual-duplex itself is refused before, in
// its own words); empty where the duplex is automatic or standard input is a terminal.
std::string sideBRefusal(const std::string& destination, Duplex duplex) {
    if (duplex != Duplex::Manual || platform::isTerminal(platform::StdStream::Input)) return {};
    return destinationText(destination) +
           " prints one side only: its manual duplex asks on the terminal when to print side b, "
           "and standard input is no terminal";
}

// Each text completes the sentence "job N on destination X ..." in printBookletFile, so it must
// begin with a verb.
std::string stateText(platform::JobState state) {
    switch (state) {
        case platform::JobState::Pending:
            return "waits on a stopped queue";
        case platform::JobState::Held:
            return "is held";
        case platform::JobState::Stopped:
            return "is stopped";
        case platform::JobState::Canceled:
            return "was cancelled";
        case platform::JobState::Aborted:
            return "was aborted";
        default:
            return "did not print";
    }
}

// `reversed` changes the wording only for the one-sided passes; a pass that prints both sides
// reads the same either way.
const char* passText(const PrintPass& pass) {
    switch (pass.sides) {
        case PassSides::SideA:
            return pass.reversed ? "side a of every sheet, the last sheet first"
                                 : "side a of every sheet";
        case PassSides::SideB:
            return pass.reversed ? "side b of every sheet, the last sheet first"
                                 : "side b of every sheet";
        default:
            return "both sides of every sheet";
    }
}

// What printBooklet calls back while it works: reports of jobs sent, the question between the two
// passes, and the test for a stop signal. Quiet silences the reports only; the question is still
// written, since side b depends on its answer.
class TerminalPrintEvents : public PrintEvents {
  public:
    TerminalPrintEvents(std::string destination, bool quiet)
        : destination_(std::move(destination)), quiet_(quiet) {}

    void jobSent(std::size_t k, std::size_t count, const PrintPass& pass, int job) override {
        if (quiet_) return;
        // `k` counts from zero: the first of two jobs, k = 0 and count = 2, ends in "(1 of 2)". A
        // single job gets no count.
        line(
            "job " + std::to_string(job) + " sent to " + destinationText(destination_) + ": " +
            passText(pass) +
            (count > 1 ? " (" + std::to_string(k + 1) + " of " + std::to_string(count) + ")" : ""));
    }
    bool turnStack() override {
        platform::writeAll(platform::StdStream::Error,
                           "Turn the printed stack over on its short edge and put it back in the "
                           "tray.\nThen press Enter to print side b (q and Enter to stop): ");
        // The stop test is handed to the read so that a signal can end the wait for Enter.
        const std::optional<std::string> answer =
            platform::readInputLine([] { return platform::stopSignalled(); });
        // No answer at all counts as a refusal, like "q" or "Q". Any other line goes on to side b,
        // the empty one from a bare Enter included.
        return answer && *answer != "q" && *answer != "Q";
    }
    bool stopRequested() override { return platform::stopSignalled(); }

  private:
    std::string destination_;
    bool quiet_;
};

}  // namespace

std::string printRefusalBeforeRun(const PrintChoice& choice, const std::optional<Paper>& paper) {
    // Tested first because it needs nothing from the print system.
    if (choice.manualDuplex && !platform::isTerminal(platform::StdStream::Input))
        return "--manual-duplex asks on the terminal when to print side b, and standard input "
               "is no terminal: run it from a terminal, or print without --manual-duplex";
    try {
        auto dest = checkDestination(choice.destination, paper);
        if (const auto* r = std::get_if<PrintRefusal>(&dest)) return refusalText(*r, "");
        const auto& d = std::get<platform::PrintDestination>(dest);
        // Without --manual-duplex the choice is left open and duplexOn settles it from the
        // destination, so a printer that falls back on a manual duplex is also caught before any
        // page is read.
        const std::optional<Duplex> asked =
            choice.manualDuplex ? std::optional(Duplex::Manual) : std::nullopt;
        if (const std::string refusal = sideBRefusal(d.name, duplexOn(d, asked)); !refusal.empty())
            return refusal;
    } catch (const Failure& f) {
        // A Failure from the print system becomes refusal text too, so the caller has a single
        // result to test.
        return "--print: " + escaped(f.message());
    }
    return {};
}

int printBookletFile(const PrintChoice& choice, const std::string& path, bool quiet) {
    PrintRequest request;
    request.file = path;
    request.destination = choice.destination;
    request.copies = choice.copies;
    // Left unset otherwise; the duplex that then applies comes back in check.duplex.
    if (choice.manualDuplex) request.duplex = Duplex::Manual;
    request.stacking = choice.faceUp ? Stacking::FaceUp : Stacking::FaceDown;
    try {
        // The check before the run cannot stand in for this one: it was given no booklet, and the
        // destination's state may have changed since.
        const auto checked = checkPrint(request);
        if (const auto* r = std::get_if<PrintRefusal>(&checked)) {
            line(refusalText(*r, path));
            return kExitRefused;
        }
        // Refers into `checked`, which must therefore outlive the printing below.
        const PrintCheck& check = std::get<PrintCheck>(checked);
        // Must come before printBooklet: once side a is sent, a missing terminal would leave the
        // sheets half printed, and the refused status promises that nothing was sent.
        if (const std::string refusal = sideBRefusal(check.destination.name, check.duplex);
            !refusal.empty()) {
            line(refusal);
            return kExitRefused;
        }
        TerminalPrintEvents events(check.destination.name, quiet);
        const PrintResult result = printBooklet(request, check, events);
        switch (result.outcome) {
            case PrintOutcome::Printed:
                return kExitDone;
            case PrintOutcome::Cancelled:
                line("side b was not printed: the sheets hold side a only");
                // Both a "q" at the prompt and a signal during it make turnStack return false, so
                // the signal is asked for again here to tell 130 from 1.
                return platform::stopSignalled() ? kExitInterrupted : kExitFailed;
            case PrintOutcome::Interrupted:
                line("stopped watching job " + std::to_string(result.jobs.back()) +
                     ": it stays with the print system");
                return kExitInterrupted;
            // Leaves the switch for the report below, the only outcome that does.
            case PrintOutcome::Failed:
                break;
        }
        // An error text is reported alone. Without one the job's status explains the failure, and
        // `jobs` must then hold at least one job, since back() is read.
        if (!result.error.empty()) {
            line("printing failed: " + escaped(result.error));
        } else {
            std::string reasons;
            for (const std::string& reason : result.status.reasons)
                reasons += (reasons.empty() ? "" : ", ") + reason;
            // The message leads and the reasons follow in parentheses, as in ": Out of paper
            // (media-empty)". With no message the reasons take its place and are not repeated: ":
            // media-empty".
            const std::string said =
                !result.status.message.empty() ? result.status.message : reasons;
            line("printing failed: job " + std::to_string(result.jobs.back()) + " on " +
                 destinationText(check.destination.name) + " " + stateText(result.status.state) +
                 (said.empty() ? "" : ": " + escaped(said)) +
                 (!result.status.message.empty() && !reasons.empty() ? " (" + reasons + ")" : ""));
        }
        return kExitFailed;
    } catch (const Failure& f) {
        // A Failure thrown by checkPrint also ends here, with the failed status and not the
        // refused one.
        line("printing failed: " + escaped(f.message()));
        return kExitFailed;
    }
}

}  // namespace fv::cli
