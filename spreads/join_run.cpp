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
const char* const kFinished = "処理完了！";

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

// Jobs run on up to `threads` worker threads and are taken back by the calling thread in the
// order they were submitted. A job is an object with `void run() noexcept`; a worker touches
// it only inside run(), between taking it from the queue and marking it finished. A job no
// worker has started when it is taken runs on the calling thread instead, so with no threads
// every job runs there, in order. Whatever is not taken when the pool is dropped (a failure, a
// stop, an exception from a front end's callback) is never started if still queued, waited
// for if running, and then destroyed: a job's destructor cleans up after it.
template <typename Job>
class OrderedWork {
  public:
    explicit OrderedWork(std::size_t threads) : threadCount_(threads) {}

    ~OrderedWork() {
        discardAll();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    std::size_t inFlight() const { return entries_.size(); }

    // A worker is started only when every running one may be busy, and before the job is
    // queued, so a failed start loses nothing; a job that cannot be queued is dropped again,
    // so no worker is ever left with a job nobody owns.
    void submit(std::unique_ptr<Job> job) {
        if (threads_.size() < std::min(threadCount_, entries_.size() + 1)) {
            threads_.emplace_back([this] { work(); });
        }
        entries_.push_back(std::make_unique<Entry>(Entry{std::move(job)}));
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(entries_.back().get());
        } catch (...) {
            entries_.pop_back();
            throw;
        }
        workCv_.notify_one();
    }

    bool oldestFinished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.front()->state == State::Finished;
    }

    // Waits up to `timeout` for the oldest job; true once it is finished.
    bool waitOldest(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        const Entry* oldest = entries_.front().get();
        return doneCv_.wait_for(lock, timeout, [&] { return oldest->state == State::Finished; });
    }

    // The oldest job, finished: run here if no worker has started it, else waited for.
    std::unique_ptr<Job> takeOldest() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::unique_ptr<Entry> entry = std::move(entries_.front());
        entries_.pop_front();
        if (entry->state == State::Queued) {
            queue_.pop_front();  // the queue keeps submission order, so the oldest is its front
            lock.unlock();
            entry->job->run();
            return std::move(entry->job);
        }
        doneCv_.wait(lock, [&] { return entry->state == State::Finished; });
        return std::move(entry->job);
    }

    // Drops every job not taken: queued ones are never started, running ones are waited for.
    void discardAll() noexcept {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queue_.clear();
            doneCv_.wait(lock, [&] {
                return std::none_of(entries_.begin(), entries_.end(),
                                    [](const auto& e) { return e->state == State::Running; });
            });
        }
        entries_.clear();
    }

  private:
    enum class State { Queued, Running, Finished };
    struct Entry {
        std::unique_ptr<Job> job;
        State state = State::Queued;  // guarded by the mutex
    };

    void work() {
        for (;;) {
            Entry* entry = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                entry = queue_.front();
                queue_.pop_front();
                entry->state = State::Running;
            }
            entry->job->run();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                entry->state = State::Finished;
            }
            doneCv_.notify_all();
        }
    }

    const std::size_t threadCount_;
    std::vector<std::thread> threads_;
    std::deque<std::unique_ptr<Entry>> entries_;  // in submission order; calling thread only

    std::mutex mutex_;
    std::condition_variable workCv_;  // a job was queued, or the pool closes
    std::condition_variable doneCv_;  // a job finished
    std::deque<Entry*> queue_;        // not yet started, in submission order
    bool closing_ = false;
};

// The cause of a spread's failed write, naming the file. Never throws: it runs on a worker,
// where an escaping exception would end the process.
std::string writeFailureCause(const std::string& name, const std::string& destFolder,
                              const std::string& format, std::exception_ptr e) noexcept {
    try {
        std::string target = name;
        try {
            target = spreadPath(destFolder, name, format);
        } catch (...) {
        }
        const std::string why = describe(e);
        if (why.find(target) != std::string::npos) return why;
        return "could not write " + target + ": " + why;
    } catch (...) {
        return std::string();
    }
}

// One spread for the writers: run() encodes it into its temporary file and frees its pixels.
// A file not put in place by the time the job is dropped is removed.
struct SpreadJob {
    SpreadJob(std::string name, Bitmap&& spread, const JoinInput& input)
        : name(std::move(name)), spread(std::move(spread)), input(input) {}
    ~SpreadJob() { discardPending(file); }
    SpreadJob(const SpreadJob&) = delete;
    SpreadJob& operator=(const SpreadJob&) = delete;

    void run() noexcept {
        try {
            file = writeSpreadPending(spread, input.destFolder, name, input.format);
            ok = true;
        } catch (...) {
            cause = writeFailureCause(name, input.destFolder, input.format,
                                      std::current_exception());
        }
        spread = Bitmap{};
    }

    std::string name;
    Bitmap spread;
    const JoinInput& input;
    bool ok = false;
    PendingFile file;
    std::string cause;
};

// One page for the readers: run() loads it (file and decode); a failure waits for the spread
// that needs the page.
struct PageJob {
    PageJob(std::string name, const JoinInput& input) : name(std::move(name)), input(input) {}

    void run() noexcept {
        try {
            page = loadPage(name, input.sourceFolder);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // The page, or the failure of its load.
    std::optional<Bitmap> take() {
        if (failure) std::rethrow_exception(failure);
        return std::move(page);
    }

    std::string name;
    const JoinInput& input;
    std::optional<Bitmap> page;
    std::exception_ptr failure;
};

// The run's working objects: the two page bitmaps, the readers of the pages ahead, and the
// writers (which stand in for the encoder objects: every encoding starts from the spread alone).
// One writer means one spread at a time: no reader threads and nothing read ahead. Otherwise
// one reader per job, which leaves the calling thread to hand over and compose: with fewer, it
// loads pages itself and becomes the slowest link (comic book, two cores: 8.8 s against 6.1 s).
struct Working {
    explicit Working(std::size_t jobs) : readers(jobs == 1 ? 0 : jobs), writers(jobs) {}
    Bitmap LeftImage;
    Bitmap RightImage;
    OrderedWork<PageJob> readers;
    OrderedWork<SpreadJob> writers;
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
        const SpreadPages p = spreadPages(k, input.bindingIndex);
        return {input.pages[static_cast<std::size_t>(p.left)],
                input.pages[static_cast<std::size_t>(p.right)]};
    };
    std::size_t requested = 0;  // spreads whose pages were asked of the readers

    // Puts finished spreads in place, oldest first, each followed by its step of progress;
    // false at the first spread that failed (then `failure` says which).
    auto commitFinished = [&]() -> bool {
        while (w.writers.inFlight() > 0 && w.writers.oldestFinished()) {
            const std::unique_ptr<SpreadJob> done = w.writers.takeOldest();
            if (!done->ok) {
                failure = SpreadFailure{done->name, done->cause};
                return false;
            }
            try {
                commitPending(done->file);
            } catch (...) {
                failure = SpreadFailure{done->name,
                                        "could not put " + done->file.path +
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
                w.readers.submit(std::make_unique<PageJob>(left, input));
                w.readers.submit(std::make_unique<PageJob>(right, input));
            }
            const auto [leftName, rightName] = pagesOf(k);
            doing = "could not read page " + leftName;
            handOver(w.LeftImage, w.readers.takeOldest()->take(), leftName);
            doing = "could not read page " + rightName;
            handOver(w.RightImage, w.readers.takeOldest()->take(), rightName);
            doing = "could not compose the spread";
            composeSpread(w.LeftImage, w.RightImage, Nodo);
            doing.clear();

            // The spread leaves LeftImage for a worker; the drawing surface stays with
            // LeftImage, so a black fill set by an earlier page still holds for later spreads.
            Bitmap spread = std::move(w.LeftImage);
            w.LeftImage = Bitmap{};
            w.LeftImage.fillColor = spread.fillColor;
            w.LeftImage.hasSurface = spread.hasSurface;
            w.writers.submit(std::make_unique<SpreadJob>(tmpFileName, std::move(spread), input));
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
        call(ui.showMessage, kSpreadFailedMessage);
        return JoinOutcome::Failed;
    }
    return interrupted ? JoinOutcome::Interrupted : JoinOutcome::Completed;
}

}  // namespace

Failure progressRangeFailure() {
    return Failure(Reason::OutOfRange, "プロパティ TProgressBar が範囲外です");
}

std::string pageListRefusal(const std::vector<std::string>& pages) {
    if (pages.empty()) return kNoPages;
    if (pages.size() % 4 != 0) return kNotFourfold;
    return {};
}

std::int32_t gutterOf(const JoinInput& input) {
    return input.gutterEnabled ? StrToInt(input.gutterText) : 0;
}

JoinOutcome runJoin(const JoinInput& input, const JoinUi& ui) {
    if (const std::string refusal = pageListRefusal(input.pages); !refusal.empty()) {
        call(ui.showMessage, refusal);
        return JoinOutcome::Refused;
    }
    const std::int32_t Nodo = gutterOf(input);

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
    auto working = std::make_unique<Working>(jobs);
    const JoinOutcome outcome = makeSpreads(input, ui, Nodo, jobs, *working);

    call(ui.setProgressVisible, false);
    call(ui.setStatus, 0, kFinished);
    call(ui.setStatus, 1, "");
    working.reset();
    call(ui.setBusyCursor, false);
    call(ui.showMessage, kDoneMessage);
    call(ui.setProgressVisible, false);
    return outcome;
}

}  // namespace fv
