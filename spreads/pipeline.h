// What the two pipelines of a run share (the spread files' in spread_maker.cpp, the booklet's in
// booklet_maker.cpp): the failure in flight as data, the step the calling thread is at, the
// stop the readers' decoders ask, and the wait for the oldest page asked of the readers. It
// reads, composes and writes nothing itself.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "common/stop.h"
#include "spreads/book.h"
#include "spreads/join_events.h"
#include "spreads/join_result.h"
#include "spreads/ordered_work.h"

namespace fv {

// How long the calling thread waits for a worker before it asks stopRequested again.
inline constexpr std::chrono::milliseconds kStopPoll{20};

// The failure in flight as data. Never throws: it also runs on workers, where an escaping
// exception would end the process.
struct Caught {
    Reason reason = Reason::Internal;
    std::string message;
};
Caught caught(std::exception_ptr e) noexcept;

SpreadFailure failureOf(std::string spread, FailedStep step, std::string subject, const Caught& c);

// Where the calling thread is in a run, for the cause of its failure, and how the run ends.
struct RunTrack {
    std::string name;  // the spread being made
    FailedStep step = FailedStep::Other;
    std::string subject;
    std::optional<SpreadFailure> failure;
    bool interrupted = false;

    void doing(FailedStep s, std::string about = {}) {
        step = s;
        subject = std::move(about);
    }
    // Spread k's start: its planned name, and spreadStarted. Throws Failure(OutOfRange) for a
    // spread the request names none for.
    void startSpread(const Book& book, std::size_t k, JoinEvents& events);
    // The failure `e` of the step the calling thread is at.
    SpreadFailure here(std::exception_ptr e) const {
        return failureOf(name, step, subject, caught(e));
    }
    JoinResult result() const {
        if (failure) return {JoinOutcome::Failed, std::nullopt, failure};
        return {interrupted ? JoinOutcome::Interrupted : JoinOutcome::Completed};
    }
};

// What the readers' decoders ask: the flag the calling thread raises when it sees a stop while
// it waits for them, and the front end itself for a page read on the calling thread.
class ReaderStop {
  public:
    explicit ReaderStop(JoinEvents& events)
        : query_([this, &events] {
              return raised_.load(std::memory_order_relaxed) ||
                     (std::this_thread::get_id() == callingThread_ && events.stopRequested());
          }) {}
    ReaderStop(const ReaderStop&) = delete;
    ReaderStop& operator=(const ReaderStop&) = delete;

    void raise() { raised_ = true; }
    const StopQuery& query() const { return query_; }

  private:
    std::atomic<bool> raised_{false};
    const std::thread::id callingThread_ = std::this_thread::get_id();
    const StopQuery query_;
};

// Waits for the oldest page asked of the reader threads, asking the front end meanwhile; on a
// stop, tells the readers, whose decoders then give up at their next question, and the run,
// and gives false. With one job the page is read on the calling thread when it is taken, and
// its decoder asks the front end itself.
template <typename Job>
bool waitForPage(OrderedWork<Job>& readers, std::size_t jobs, JoinEvents& events, ReaderStop& stop,
                 RunTrack& track) {
    if (jobs == 1) return true;
    while (!readers.waitOldest(kStopPoll)) {
        if (events.stopRequested()) {
            stop.raise();
            track.interrupted = true;
            return false;
        }
    }
    return true;
}

}  // namespace fv
