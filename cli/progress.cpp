// Progress output of folivane-cli: see progress.h.
#include "cli/progress.h"

#include <algorithm>

#include "cli/escape.h"
#include "common/integer.h"
#include "common/utf.h"
#include "platform/terminal.h"

namespace fv::cli {
namespace {

// Cells of the bar itself; the name, the counts and the time left come beside it.
constexpr int kBarCells = 30;
// Width assumed when the terminal does not say.
constexpr int kDefaultColumns = 80;

// Minutes are padded only after an hour: 75 gives "1:15", 3725 gives "1:02:05".
std::string clock(long long seconds) {
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + IntToStr(v); };
    return (h > 0 ? IntToStr(h) + ":" + two(m) : IntToStr(m)) + ":" + two(s);
}

std::vector<std::string> escapedAll(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& name : names) out.push_back(escaped(name));
    return out;
}

int terminalColumns() {
    const int columns = platform::terminalColumns(platform::StdStream::Error);
    return columns > 0 ? columns : kDefaultColumns;
}

}  // namespace

void writeStderr(const std::string& text) {
    platform::writeAll(platform::StdStream::Error, text);
}

// The clock starts at construction, so the estimate of the time left also counts whatever passes
// before the first item.
Progress::Progress(const std::vector<std::string>& names, bool terminal, bool quiet)
    : names_(escapedAll(names)),
      terminal_(terminal),
      quiet_(quiet),
      start_(std::chrono::steady_clock::now()) {}

void Progress::started(const std::string& name) {
    // Kept for draw(), which shows it again after each written() until the next name comes.
    current_ = escaped(name);
    if (!quiet_ && terminal_) draw();
}

void Progress::written() {
    ++done_;
    if (quiet_) return;
    if (terminal_) {
        draw();
        return;
    }
    // The name is taken by position, so `names` must be in the order in which the items are
    // finished.
    const std::string name = done_ <= names_.size() ? names_[done_ - 1] : std::string();
    writeStderr("written " + name + " (" + IntToStr(static_cast<long long>(done_)) + "/" +
                IntToStr(static_cast<long long>(names_.size())) + ")\n");
}

// The bar is erased first so that the text does not land on it; the next draw() brings it back.
// Unlike note(), this is written even when quiet.
void Progress::message(const std::string& text) {
    clearBar();
    writeStderr(text + "\n");
}

void Progress::note(const std::string& text) {
    if (quiet_) return;
    message(text);
}

void Progress::finishedBooklet(const std::string& path, bool written) {
    clearBar();
    if (quiet_) return;
    if (!written) {
        writeStderr("no booklet written to " + escaped(path) + "\n");
        return;
    }
    writeStderr(escaped(path) + " written: " + IntToStr(static_cast<long long>(done_)) +
                (done_ == 1 ? " page\n" : " pages\n"));
}

void Progress::finished(const std::string& destFolder) {
    clearBar();
    if (quiet_) return;
    writeStderr(IntToStr(static_cast<long long>(done_)) + (done_ == 1 ? " file" : " files") +
                " written to " + escaped(destFolder) + "\n");
}

void Progress::draw() {
    const std::size_t total = names_.size();
    // Rounds down, so the bar is full only at the end: 5 of 20 fills 7 of the 30 cells. An empty
    // list would divide by zero.
    const int filled = total == 0 ? 0 : static_cast<int>(done_ * kBarCells / total);
    std::string left = "--:--";
    if (done_ > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
        const auto remaining = static_cast<long long>(total - std::min(done_, total));
        // Average time per finished item times the items left, rounded up to a second: 4 done in
        // 10000 ms with 6 to go gives 15000 ms, "0:15".
        left = clock((elapsed * remaining / static_cast<long long>(done_) + 999) / 1000);
    }
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarCells - filled), '.') + "] " +
                       IntToStr(static_cast<long long>(done_)) + "/" +
                       IntToStr(static_cast<long long>(total)) + "  " + left + " left  " + current_;
    // A line longer than the terminal would wrap and could no longer be redrawn in place.
    const auto columns = static_cast<std::size_t>(terminalColumns() - 1);
    line = utf8Prefix(line, columns);
    // The carriage return redraws over the old bar, and the escape sequence erases what a longer
    // one left at the end.
    writeStderr("\r" + line + "\x1b[K");
    barShown_ = true;
}

void Progress::clearBar() {
    // Only draw() sets the flag, and it runs only on a terminal and when not quiet, so redirected
    // output gets no escape sequences.
    if (!barShown_) return;
    writeStderr("\r\x1b[K");
    barShown_ = false;
}

}  // namespace fv::cli
