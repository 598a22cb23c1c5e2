// What folivane-cli shows on standard error while a join runs: a bar redrawn in place on a
// terminal, one line per spread written otherwise, the messages, and the closing count. Names
// and folders are printed escaped. It only prints; it decides nothing about the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace fv::cli {

// Writes the whole text to standard error in one go where the system allows it.
void writeStderr(const std::string& text);

class Progress {
  public:
    Progress(const std::vector<std::string>& names, bool terminal, bool quiet);

    void started(const std::string& name);         // a spread is being made
    void written();                                // the next spread in order is in place
    void message(const std::string& text);         // a line printed as it is, never silenced
    void note(const std::string& text);            // a line printed as it is, unless quiet
    void finished(const std::string& destFolder);  // the closing line
    // The closing line of a run whose spreads are the pages of one file.
    void finishedBooklet(const std::string& path, bool written);

  private:
    void draw();
    void clearBar();

    std::vector<std::string> names_;
    bool terminal_;
    bool quiet_;
    std::size_t done_ = 0;
    std::string current_;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace fv::cli
