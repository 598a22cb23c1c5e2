// The join run's events on the terminal: see terminal_events.h.
#include "cli/terminal_events.h"

#include <cstdio>
#include <string>

#include "cli/diagnostics.h"
#include "cli/escape.h"
#include "common/integer.h"
#include "platform/signals.h"

namespace fv::cli {

// Turns each event of a join run into a line or a step on the Progress display it holds by
// reference, which must outlive it. Warnings go through message(), which quiet does not silence,
// while the booklet's notes go through note(), which it does. Page and file names pass through
// quoted() or escaped() before they are joined into a line. The one state kept here is the
// booklet's path, stored when the booklet starts.
void TerminalEvents::leftoversKept(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + quoted(name);
    progress_.message(
        "folivane-cli: warning: " + IntToStr(static_cast<std::int64_t>(names.size())) +
        " file(s) in the destination folder look like what a run leaves behind, "
        "but no run of ours left them, so they stay: " +
        list);
}

// The percentage printed is a whole number with its fraction dropped: a kQuietCreepPart of 8 would
// read as 12 %, not 12.5 %.
void TerminalEvents::wideCreep(const WideCreep& c) {
    progress_.message("folivane-cli: warning: the creep moves page " + quoted(c.page) + " by " +
                      IntToStr(c.shift) + " of its " + IntToStr(c.width) + " pixels, more than " +
                      IntToStr(100 / kQuietCreepPart) +
                      " %: that much of it is cut off at the fold");
}

void TerminalEvents::spreadStarted(std::size_t, const std::string& name) {
    progress_.started(name);
}

// Both arguments are dropped because Progress keeps its own count, so this must be called once per
// spread, in order.
void TerminalEvents::spreadInPlace(std::size_t, const std::string&) {
    progress_.written();
}

void TerminalEvents::emptyPage(const std::string& page) {
    progress_.message("folivane-cli: warning: page " + quoted(page) +
                      " is an empty image: its spread holds the other page alone");
}

void TerminalEvents::profileLeftOut(const std::string& page) {
    progress_.message("folivane-cli: warning: page " + quoted(page) +
                      " holds an ICC profile that is damaged or not for its colours: the PDF "
                      "draws the page without it, as its spread file shows it");
}

void TerminalEvents::bookletStarted(const BookletStart& b) {
    // Until this assignment booklet() is empty, which its callers read as a run that writes spread
    // files.
    booklet_ = b.path;
    const std::string why = b.from == DpiSource::Setting ? "--dpi"
                            : b.from == DpiSource::PageFile
                                ? "stored in " + quoted(b.firstPage)
                                : quoted(b.firstPage) + " stores none; the default";
    progress_.note("writing " + escaped(b.path) + " at " + IntToStr(b.dpi) + " dpi (" + why + ")");
    if (b.fitScale) {
        char percent[32];
        // fitScale is a fraction of the full size, so 0.9434 is printed as 94.34.
        std::snprintf(percent, sizeof percent, "%.2f", *b.fitScale * 100);
        progress_.note("--fit: every spread at " + std::string(percent) + " % of its size");
    }
    // Sent as a message, not a note, so that missing marks are reported even in a quiet run.
    if (b.marksLeftOut) {
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.1f", *b.marksLeftOut);
        progress_.message(
            "folivane-cli: warning: --marks: the paper leaves " + std::string(margin) +
            " mm beside the largest spread and the marks need " +
            IntToStr(static_cast<std::int64_t>(b.marksReachMm)) + " mm: no marks are drawn");
    }
}

bool TerminalEvents::stopRequested() {
    return platform::stopSignalled();
}

}  // namespace fv::cli
