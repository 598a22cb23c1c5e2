// The join run: the checks, then the spreads in imposition order. With `jobs` above 1, pages of
// up to `jobs` spreads are loaded (file and decode) ahead on worker threads, and spreads are
// encoded and written on up to `jobs` others; handing pages to LeftImage and RightImage (whose
// drawing-surface state carries from spread to spread), composing, and putting files in place
// stay on the calling thread, in spread order. No Qt, no terminal.
#include "spreads/join_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "common/integer.h"
#include "image/bitmap.h"
#include "spreads/compose.h"
#include "spreads/imposition.h"
#include "spreads/page_reader.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

const char* const kNoPages = "変換元フォルダにPNGファイルが存在しません";
const char* const kNotFourfold = "画像ファイルの枚数は4の倍数にしてください";
const char* const kWorking = "処理中";
const char* const kFailed = "ファイル出力に失敗しました。";
const char* const kFinished = "処理完了！";
const char* const kDone = "完了しました";

// More writers than this gain nothing on any machine we build for, and every spread in flight
// holds its pixels until it is encoded.
constexpr std::size_t kMaxJobs = 64;

// How long the calling thread waits for a worker before it asks stopRequested again.
constexpr std::chrono::milliseconds kStopPoll{20};

template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

// The text of the failure in flight, for SpreadFailure::cause.
std::string describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const Failure& f) {
        return f.message();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

// Queues the newest of `slots` for the workers; when that fails it is dropped again, so no
// worker is ever left with a slot nobody owns.
template <typename T>
void enqueue(std::deque<std::unique_ptr<T>>& slots, std::deque<T*>& queue, std::mutex& mutex) {
    try {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(slots.back().get());
    } catch (...) {
        slots.pop_back();
        throw;
    }
}

// One spread handed to the writers. `state` and `file` are guarded by the writers' mutex; the
// worker owns `spread` from submit on and frees it as soon as it is encoded.
struct Slot {
    enum class State { Queued, Done, Failed, Skipped };
    std::string name;
    Bitmap spread;
    State state = State::Queued;
    PendingFile file;
    std::string cause;
};

// What the calling thread gets back from the oldest spread in flight.
struct Finished {
    std::string name;
    bool ok = false;
    PendingFile file;
    std::string cause;
};

// The worker threads that encode spreads into temporary files, and the spreads in flight,
// oldest first. Whatever is neither taken nor finished when it is destroyed (a failure, a stop,
// an exception from a front end's callback) is waited for and its temporary file removed, so
// no path out of the run leaves a file of a later spread behind.
class SpreadWriters {
  public:
    SpreadWriters(std::size_t jobs, std::string destFolder, std::string format)
        : jobs_(jobs), destFolder_(std::move(destFolder)), format_(std::move(format)) {}

    ~SpreadWriters() {
        discardAll();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    SpreadWriters(const SpreadWriters&) = delete;
    SpreadWriters& operator=(const SpreadWriters&) = delete;

    std::size_t inFlight() const { return slots_.size(); }

    // The caller keeps inFlight() below jobs. A worker is started only when every running one
    // may be busy, and before the spread is queued, so a failed start loses nothing.
    void submit(std::string name, Bitmap&& spread) {
        if (threads_.size() < std::min(jobs_, slots_.size() + 1)) {
            threads_.emplace_back([this] { work(); });
        }
        auto slot = std::make_unique<Slot>();
        slot->name = std::move(name);
        slot->spread = std::move(spread);
        slots_.push_back(std::move(slot));
        enqueue(slots_, queue_, mutex_);
        workCv_.notify_one();
    }

    // Waits up to `timeout` for the oldest spread; true once it is finished.
    bool waitOldest(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        const Slot* oldest = slots_.front().get();
        return doneCv_.wait_for(lock, timeout,
                                [&] { return oldest->state != Slot::State::Queued; });
    }

    bool oldestFinished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.front()->state != Slot::State::Queued;
    }

    // Only once oldestFinished().
    Finished takeOldest() {
        std::unique_ptr<Slot> slot = std::move(slots_.front());
        slots_.pop_front();
        std::lock_guard<std::mutex> lock(mutex_);
        return Finished{std::move(slot->name), slot->state == Slot::State::Done,
                        std::move(slot->file), std::move(slot->cause)};
    }

    // Drops every spread in flight: queued ones are never encoded, running ones are waited
    // for, and every temporary file is removed.
    void discardAll() noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        for (Slot* queued : queue_) queued->state = Slot::State::Skipped;
        queue_.clear();
        doneCv_.wait(lock, [&] {
            return std::none_of(slots_.begin(), slots_.end(),
                                [](const auto& s) { return s->state == Slot::State::Queued; });
        });
        for (auto& slot : slots_) discardPending(slot->file);
        slots_.clear();
    }

  private:
    // Never throws: it runs on a worker, where an escaping exception would end the process.
    std::string writeFailureCause(const std::string& name, std::exception_ptr e) noexcept {
        try {
            std::string target = name;
            try {
                target = spreadPath(destFolder_, name, format_);
            } catch (...) {
            }
            const std::string why = describe(e);
            if (why.find(target) != std::string::npos) return why;
            return "could not write " + target + ": " + why;
        } catch (...) {
            return std::string();
        }
    }

    void work() {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                slot = queue_.front();
                queue_.pop_front();
            }
            PendingFile file;
            std::string cause;
            bool ok = false;
            try {
                file = writeSpreadPending(slot->spread, destFolder_, slot->name, format_);
                ok = true;
            } catch (...) {
                cause = writeFailureCause(slot->name, std::current_exception());
            }
            slot->spread = Bitmap{};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->file = std::move(file);
                slot->cause = std::move(cause);
                slot->state = ok ? Slot::State::Done : Slot::State::Failed;
            }
            doneCv_.notify_all();
        }
    }

    const std::size_t jobs_;
    const std::string destFolder_;
    const std::string format_;
    std::vector<std::thread> threads_;
    std::deque<std::unique_ptr<Slot>> slots_;  // in spread order; calling thread only

    std::mutex mutex_;
    std::condition_variable workCv_;  // a spread was queued, or the writers close
    std::condition_variable doneCv_;  // a spread finished
    std::deque<Slot*> queue_;         // not yet taken by a worker
    bool closing_ = false;
};

// Pages loaded ahead on worker threads and taken back in the order they were asked for. The
// oldest page, if no worker has started it yet, is loaded by the caller itself, so with no
// threads every page is loaded in order on the calling thread. Whatever is not taken when the
// readers are dropped is waited for and freed.
class PageReaders {
  public:
    PageReaders(std::size_t threads, std::string sourceFolder)
        : threadCount_(threads), sourceFolder_(std::move(sourceFolder)) {}

    ~PageReaders() {
        discardAll();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    PageReaders(const PageReaders&) = delete;
    PageReaders& operator=(const PageReaders&) = delete;

    void request(const std::string& listedName) {
        if (threads_.size() < std::min(threadCount_, slots_.size() + 1)) {
            threads_.emplace_back([this] { work(); });
        }
        auto slot = std::make_unique<Load>();
        slot->name = listedName;
        slots_.push_back(std::move(slot));
        enqueue(slots_, queue_, mutex_);
        workCv_.notify_one();
    }

    // The oldest page requested and not yet taken; rethrows the failure of its load.
    std::optional<Bitmap> takeOldest() {
        std::unique_ptr<Load> slot = std::move(slots_.front());
        slots_.pop_front();
        std::unique_lock<std::mutex> lock(mutex_);
        if (!queue_.empty() && queue_.front() == slot.get()) {
            queue_.pop_front();
            lock.unlock();
            return loadPage(slot->name, sourceFolder_);
        }
        doneCv_.wait(lock, [&] { return slot->state != Load::State::Queued; });
        if (slot->failure) std::rethrow_exception(slot->failure);
        return std::move(slot->page);
    }

    // Drops every page not taken: queued ones are never loaded, running ones are waited for.
    void discardAll() noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        for (Load* queued : queue_) queued->state = Load::State::Skipped;
        queue_.clear();
        doneCv_.wait(lock, [&] {
            return std::none_of(slots_.begin(), slots_.end(),
                                [](const auto& s) { return s->state == Load::State::Queued; });
        });
        slots_.clear();
    }

  private:
    // `state` is guarded by the mutex; the worker owns `page` and `failure` until it sets Done.
    struct Load {
        enum class State { Queued, Done, Skipped };
        std::string name;
        State state = State::Queued;
        std::optional<Bitmap> page;
        std::exception_ptr failure;
    };

    void work() {
        for (;;) {
            Load* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                slot = queue_.front();
                queue_.pop_front();
            }
            try {
                slot->page = loadPage(slot->name, sourceFolder_);
            } catch (...) {
                slot->failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->state = Load::State::Done;
            }
            doneCv_.notify_all();
        }
    }

    const std::size_t threadCount_;
    const std::string sourceFolder_;
    std::vector<std::thread> threads_;
    std::deque<std::unique_ptr<Load>> slots_;  // in request order; calling thread only

    std::mutex mutex_;
    std::condition_variable workCv_;  // a page was requested, or the readers close
    std::condition_variable doneCv_;  // a page was loaded
    std::deque<Load*> queue_;         // not yet taken by a worker
    bool closing_ = false;
};

// The run's working objects: the two page bitmaps, the readers of the pages ahead, and the
// writers (which stand in for the encoder objects: every encoding starts from the spread alone).
// One writer means one spread at a time: no reader threads and nothing read ahead. Otherwise
// one reader per job, which leaves the calling thread to hand over and compose: with fewer, it
// loads pages itself and becomes the slowest link (comic book, two cores: 8.8 s against 6.1 s).
struct Working {
    Working(std::size_t jobs, const JoinInput& input)
        : readers(jobs == 1 ? 0 : jobs, input.sourceFolder),
          writers(jobs, input.destFolder, input.format) {}
    Bitmap LeftImage;
    Bitmap RightImage;
    PageReaders readers;
    SpreadWriters writers;
};

// The protected block: every spread in order, and the one failure message. Returns Completed,
// Failed or Interrupted.
JoinOutcome makeSpreads(const JoinInput& input, const JoinUi& ui, std::int32_t Nodo,
                        std::size_t jobs, Working& w) {
    const std::size_t spreadCount = input.pages.size() / 4 * 2;
    std::optional<SpreadFailure> failure;
    bool interrupted = false;
    std::string tmpFileName;
    std::string doing;  // what the calling thread is at, for the cause of its failure

    auto stopRequested = [&] { return ui.stopRequested && ui.stopRequested(); };

    // The names of the left and right pages of spread k.
    auto pagesOf = [&](std::size_t k) -> std::pair<const std::string&, const std::string&> {
        const SpreadPages p = impose(static_cast<std::int32_t>(k / 2),
                                     static_cast<std::int32_t>(k % 2), input.bindingIndex);
        return {input.pages[static_cast<std::size_t>(p.left)],
                input.pages[static_cast<std::size_t>(p.right)]};
    };
    std::size_t requested = 0;  // spreads whose pages were asked of the readers

    // Puts finished spreads in place, oldest first, each followed by its step of progress;
    // false at the first spread that failed (then `failure` says which).
    auto commitFinished = [&]() -> bool {
        while (w.writers.inFlight() > 0 && w.writers.oldestFinished()) {
            Finished done = w.writers.takeOldest();
            if (!done.ok) {
                failure = SpreadFailure{done.name, done.cause};
                return false;
            }
            try {
                commitPending(done.file);
            } catch (...) {
                discardPending(done.file);
                failure = SpreadFailure{done.name,
                                        "could not put " + done.file.path +
                                            " in place: " + describe(std::current_exception())};
                return false;
            }
            call(ui.stepProgress);
        }
        return true;
    };

    // Commits in order until fewer than `limit` spreads are in flight; false on a failure or,
    // when `stoppable`, a stop.
    auto waitBelow = [&](std::size_t limit, bool stoppable) -> bool {
        for (;;) {
            if (!commitFinished()) return false;
            if (w.writers.inFlight() < limit) return true;
            if (stoppable && stopRequested()) {
                interrupted = true;
                return false;
            }
            w.writers.waitOldest(kStopPoll);
        }
    };

    try {
        for (std::size_t k = 0; k < spreadCount; ++k) {
            if (!waitBelow(jobs, true)) break;
            if (stopRequested()) {
                interrupted = true;
                break;
            }
            doing.clear();
            if (k >= input.names.size()) {
                tmpFileName.clear();
                throw Failure(Reason::OutOfRange, "no output name for spread " +
                                                      IntToStr(static_cast<std::int64_t>(k) + 1));
            }
            tmpFileName = input.names[k];
            call(ui.setStatus, 0, kWorking);
            call(ui.setStatus, 1, tmpFileName);

            // The pages of this spread and of the next jobs - 1 (those with a name) are asked of
            // the readers; with fewer than `jobs` spreads at the writers, the run then holds at
            // most jobs x (two pages and one spread). A page whose load failed fails the run
            // here, at its own spread.
            for (; requested < std::min({k + jobs, spreadCount, input.names.size()}); ++requested) {
                const auto [left, right] = pagesOf(requested);
                w.readers.request(left);
                w.readers.request(right);
            }
            const auto [leftName, rightName] = pagesOf(k);
            doing = "could not read page " + leftName;
            handOver(w.LeftImage, w.readers.takeOldest(), leftName);
            doing = "could not read page " + rightName;
            handOver(w.RightImage, w.readers.takeOldest(), rightName);
            doing = "could not compose the spread";
            composeSpread(w.LeftImage, w.RightImage, Nodo);
            doing.clear();

            // The spread leaves LeftImage for a worker; the drawing surface stays with
            // LeftImage, so a black fill set by an earlier page still holds for later spreads.
            Bitmap spread = std::move(w.LeftImage);
            w.LeftImage = Bitmap{};
            w.LeftImage.fillColor = spread.fillColor;
            w.LeftImage.hasSurface = spread.hasSurface;
            w.writers.submit(tmpFileName, std::move(spread));
        }
        if (!failure && !interrupted) waitBelow(1, true);
    } catch (...) {
        const std::string why = describe(std::current_exception());
        const SpreadFailure here{tmpFileName, doing.empty() ? why : doing + ": " + why};
        // The spreads before this one still go in place; the earliest failure is the one
        // reported, as it would have ended the run first.
        try {
            waitBelow(1, false);
        } catch (...) {
        }
        if (!failure) failure = here;
    }

    w.readers.discardAll();
    w.writers.discardAll();
    if (failure) {
        call(ui.spreadFailed, *failure);
        call(ui.showMessage, kFailed);
        return JoinOutcome::Failed;
    }
    return interrupted ? JoinOutcome::Interrupted : JoinOutcome::Completed;
}

}  // namespace

Failure progressRangeFailure() {
    return Failure(Reason::OutOfRange, "プロパティ TProgressBar が範囲外です");
}

JoinOutcome runJoin(const JoinInput& input, const JoinUi& ui) {
    if (input.pages.empty()) {
        call(ui.showMessage, kNoPages);
        return JoinOutcome::Refused;
    }
    if (input.pages.size() % 4 != 0) {
        call(ui.showMessage, kNotFourfold);
        return JoinOutcome::Refused;
    }
    const std::int32_t Nodo = input.gutterEnabled ? StrToInt(input.gutterText) : 0;

    call(ui.setBusyCursor, true);
    try {
        call(ui.setProgressPosition, 0);
        const auto nameCount = static_cast<std::int64_t>(input.names.size());
        const auto max =
            static_cast<std::int32_t>(std::min<std::int64_t>(nameCount - 1, INT32_MAX));
        call(ui.setProgressMax, max);
        // The progress bar refuses a maximum below its minimum; a front end without one must
        // not let the run go on either.
        if (max < 0) throw progressRangeFailure();
    } catch (...) {
        call(ui.setBusyCursor, false);
        throw;
    }
    call(ui.setProgressVisible, true);

    const std::size_t jobs = std::clamp<std::size_t>(
        input.jobs < 1 ? 1 : static_cast<std::size_t>(input.jobs), 1, kMaxJobs);
    auto working = std::make_unique<Working>(jobs, input);
    const JoinOutcome outcome = makeSpreads(input, ui, Nodo, jobs, *working);

    call(ui.setProgressVisible, false);
    call(ui.setStatus, 0, kFinished);
    call(ui.setStatus, 1, "");
    working.reset();
    call(ui.setBusyCursor, false);
    call(ui.showMessage, kDone);
    call(ui.setProgressVisible, false);
    return outcome;
}

}  // namespace fv
