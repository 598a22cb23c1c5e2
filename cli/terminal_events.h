// folivane-cli's view of a running join: the run's events drawn on the progress display, its
// warnings and the booklet's note printed, and the stop signals answered. Nothing decides
// anything about the run.
#pragma once

#include <string>
#include <vector>

#include "cli/progress.h"
#include "spreads/join_events.h"

namespace fv::cli {

class TerminalEvents : public JoinEvents {
  public:
    explicit TerminalEvents(Progress& progress) : progress_(progress) {}

    void leftoversKept(const std::vector<std::string>& names) override;
    void wideCreep(const WideCreep& creep) override;
    void spreadStarted(std::size_t k, const std::string& name) override;
    void spreadInPlace(std::size_t k, const std::string& name) override;
    void emptyPage(const std::string& page) override;
    void profileLeftOut(const std::string& page) override;
    void bookletStarted(const BookletStart& booklet) override;
    bool stopRequested() override;

    // The booklet file of the run; empty when the run writes spread files.
    const std::string& booklet() const { return booklet_; }

  private:
    Progress& progress_;
    std::string booklet_;
};

}  // namespace fv::cli
