// The spread files' pipeline: see spread_maker.h. With `jobs` above 1, pages of up to `jobs`
// spreads are loaded (file and decode) ahead on worker threads, and spreads are encoded and
// written on up to `jobs` others; handing pages to the left and right page bitmaps (whose
// drawing-surface state carries from spread to spread), composing, and putting files in place
// stay on the calling thread, in spread order.
#include "spreads/spread_maker.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/checked.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/bitmap_geometry.h"
#include "image/png_writer.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spreads/compose.h"
#include "spreads/memory_budget.h"
#include "spreads/ordered_work.h"
#include "spreads/page_reader.h"
#include "spreads/pipeline.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

// One page for the readers: run() loads it (file and decode), asking `stop` as it goes; a
// failure waits for the spread that needs the page.
struct PageJob {
    PageJob(std::string name, const std::string& folder, const StopQuery& stop)
        : name(std::move(name)), folder(folder), stop(stop) {}

    void run() noexcept {
        try {
            throwIfStopped(stop, "page not read");
            page = loadPage(name, folder, stop, &damage);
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
    const std::string& folder;
    const StopQuery& stop;
    std::optional<Bitmap> page;
    PageDamage damage = PageDamage::None;  // of `page`
    std::exception_ptr failure;
};

// One spread for the writers: run() encodes it into a new file beside its target and frees
// its pixels. A file not put in place by the time the job is dropped is discarded with it.
struct SpreadJob {
    SpreadJob(std::size_t index, std::string name, Bitmap&& spread, const JoinRequest& request,
              const std::atomic<bool>& abandon)
        : index(index),
          name(std::move(name)),
          spread(std::move(spread)),
          request(request),
          abandon(abandon) {}

    void run() noexcept {
        try {
            file = writeSpreadPending(spread, request.destFolder, name, format(), &abandon);
        } catch (...) {
            failure = caught(std::current_exception());
        }
        spread = Bitmap{};
    }

    const ImageFormat& format() const { return *request.settings.format; }

    // The file this job's spread goes to.
    std::string target() const { return spreadPath(request.destFolder, name, format()); }

    std::size_t index;
    std::string name;
    Bitmap spread;
    const JoinRequest& request;
    const std::atomic<bool>& abandon;  // the run keeps none of the spreads not yet taken
    std::optional<Caught> failure;
    std::optional<platform::NewFile> file;  // a spread file
};

// The protected block of the run and its working objects: the two page bitmaps, the readers of
// the pages ahead, and the writers (which stand in for the encoder objects: every encoding
// starts from the spread alone). One job means one spread at a time: no reader threads and
// nothing read ahead. Otherwise one reader per job, which leaves the calling thread to hand
// over and compose: with fewer, it loads pages itself and becomes the slowest link (comic book,
// two cores: 8.8 s against 6.1 s).
class SpreadMaker {
  public:
    SpreadMaker(const Book& book, JoinEvents& events)
        : book_(book),
          request_(book.request()),
          settings_(book.settings()),
          jobs_(std::clamp<std::size_t>(settings_.jobs, 1, kMaxJobs)),
          sourceFolder_(book.sourceFolder()),
          events_(events),
          spreadCount_(book.spreadCount()),
          budget_(runBudget(settings_)),
          costs_(book),
          reserved_(spreadCount_),
          readers_(jobs_ == 1 ? 0 : jobs_),
          writers_(jobs_) {}

    // However the run ends, spreads still being encoded are not kept: they give up at once.
    ~SpreadMaker() { abandon_ = true; }

    JoinResult run() {
        try {
            for (std::size_t k = 0; k < spreadCount_; ++k) {
                if (!waitForRoom(jobs_, true)) break;
                if (events_.stopRequested()) {
                    track_.interrupted = true;
                    break;
                }
                if (!makeSpread(k)) break;
            }
            if (!track_.failure && !track_.interrupted) waitForRoom(1, true);
        } catch (...) {
            const SpreadFailure here = track_.here(std::current_exception());
            // The spreads before this one still go in place; the earliest failure is the one
            // reported, as it would have ended the run first.
            try {
                waitForRoom(1, false);
            } catch (...) {
            }
            if (!track_.failure) track_.failure = here;
        }

        abandon_ = true;
        stop_.raise();
        readers_.discardAll();
        writers_.discardAll();
        return track_.result();
    }

  private:
    const std::string& pageName(std::int32_t index) const { return book_.pageName(index); }

    void doing(FailedStep step, std::string subject = {}) {
        track_.doing(step, std::move(subject));
    }

    // Spread k: its start, its two pages handed over in turn, the composition, and the spread
    // taken out of the left page's bitmap for a writer. False when the run stops or a spread
    // before it failed meanwhile.
    bool makeSpread(std::size_t k) {
        track_.startSpread(book_, k, events_);

        if (!askPagesAhead(k)) return false;
        const SpreadPages p = book_.spread(k);
        if (p.left != kBlankPage && !takePage(left_, pageName(p.left))) return false;
        if (p.right != kBlankPage && !takePage(right_, pageName(p.right))) return false;
        if (!makeBlankHalves(k)) return false;
        doing(FailedStep::Compose);
        composeSpread(left_, right_, settings_.gutter, p.creep);
        releasePages(k);
        doing(FailedStep::Other);
        writers_.submit(
            std::make_unique<SpreadJob>(k, track_.name, takeImage(left_), request_, abandon_));
        return true;
    }

    // A blank page is white, of the size and pixel format of its size source: the page it faces,
    // in its bitmap already, or where both halves are blank, the last page, read for them. It
    // is not read into a page bitmap, so the drawing surface stays as it is. False when the run
    // stops while the last page is read.
    bool makeBlankHalves(std::size_t k) {
        const SpreadPages p = book_.spread(k);
        if (p.left == kBlankPage && p.right == kBlankPage) {
            Bitmap last;
            if (!takePage(last, pageName(book_.sizeSources(k).left))) return false;
            assignImage(left_, blankLike(last, kWhite));
            assignImage(right_, blankLike(last, kWhite));
        } else if (p.left == kBlankPage) {
            assignImage(left_, blankLike(right_, kWhite));
        } else if (p.right == kBlankPage) {
            assignImage(right_, blankLike(left_, kWhite));
        }
        return true;
    }

    // The next page from the readers into `image`; false when the run stops first, however far
    // the page's decoding has gone.
    bool takePage(Bitmap& image, const std::string& name) {
        doing(FailedStep::ReadPage, name);
        if (!waitForPage(readers_, jobs_, events_, stop_, track_)) return false;
        std::optional<Bitmap> page;
        PageDamage damage = PageDamage::None;
        try {
            const std::unique_ptr<PageJob> job = readers_.takeOldest();
            page = job->take();
            damage = job->damage;
        } catch (const Failure& f) {
            // Only a stop gives up a read halfway.
            if (f.reason() != Reason::Interrupted) throw;
            track_.interrupted = true;
            return false;
        }
        const bool empty = page && (page->width == 0 || page->height == 0);
        handOver(image, std::move(page), name);
        if (empty) events_.emptyPage(name);
        if (damage != PageDamage::None)
            events_.damagedPage(track_.name, name, pageDamageWords(damage));
        return true;
    }

    // Spread k is composed: its pages' memory goes back to the budget. The right page goes now
    // (its bitmap keeps its surface state) rather than when the next right page replaces it,
    // so that the spread alone stays of this one; only where the next right page is one that
    // no reader reads, which leaves the bitmap as it was, is it kept, and its memory with it.
    void releasePages(std::size_t k) {
        std::uint64_t kept = 0;
        if (k + 1 < spreadCount_ && keepsRightPage(book_.spread(k + 1)))
            kept = std::min<std::uint64_t>(right_.byteSize(), reserved_[k].pages);
        else
            takeImage(right_);
        budget_.give(reserved_[k].pages - kept + keptRight_);
        keptRight_ = kept;
    }

    // Whether a spread leaves the right page's bitmap as it was: its right half is a page
    // whose extension picks no reader.
    bool keepsRightPage(const SpreadPages& p) const {
        if (p.right == kBlankPage) return false;
        const ImageFormat* format = formatByExtension(extensionOf(pageName(p.right)));
        return format == nullptr || format->read == nullptr;
    }

    SpreadCost costOf(std::size_t k) const { return costs_.of(k); }

    // Takes spread k's memory from the budget, waiting for the writers to give some back;
    // false on a stop or a failure meanwhile. Throws when the spread needs more than the
    // whole budget, which no waiting can give.
    bool reserve(std::size_t k) {
        const SpreadCost cost = reserved_[k] = costOf(k);
        if (cost.total() > budget_.total()) {
            doing(FailedStep::Memory);
            throw beyondBudget("its pages and the spread need", cost.total(), budget_.total());
        }
        for (;;) {
            if (budget_.take(cost.total())) return true;
            if (!putFinishedInPlace()) return false;
            if (budget_.take(cost.total())) return true;
            if (writers_.inFlight() == 0) {
                // Nothing else of the run holds memory now, and the spread fits the budget.
                budget_.takeUpTo(cost.total());
                return true;
            }
            if (events_.stopRequested()) {
                track_.interrupted = true;
                return false;
            }
            writers_.waitOldest(kStopPoll);
        }
    }

    // The pages of spread k, whose memory is waited for, and of the next jobs - 1 (those with a
    // name) while the budget has room for them, are asked of the readers; with fewer than `jobs`
    // spreads at the writers, the run then holds at most jobs x (two pages and one spread), and
    // never more than its budget. A page whose load failed fails the run at its own spread.
    // False on a stop or a failure while spread k waits for memory.
    bool askPagesAhead(std::size_t k) {
        const std::size_t until = std::min(k + jobs_, book_.namedSpreadCount());
        for (; requested_ < until; ++requested_) {
            if (requested_ == k) {
                if (!reserve(k)) return false;
            } else {
                reserved_[requested_] = costOf(requested_);
                if (!budget_.take(reserved_[requested_].total())) break;
            }
            for (const std::int32_t page : book_.loads(requested_))
                readers_.submit(
                    std::make_unique<PageJob>(pageName(page), sourceFolder_, stop_.query()));
        }
        return true;
    }

    // Puts finished spreads in place, oldest first, each followed by its event; false at the
    // first spread that failed (then the track's failure says which).
    bool putFinishedInPlace() {
        while (writers_.inFlight() > 0 && writers_.oldestFinished()) {
            const std::unique_ptr<SpreadJob> done = writers_.takeOldest();
            budget_.give(reserved_[done->index].spread);
            if (done->failure) {
                track_.failure =
                    failureOf(done->name, FailedStep::WriteFile, done->target(), *done->failure);
                return false;
            }
            try {
                if (done->file) commitPending(*done->file);
            } catch (...) {
                const Caught why = caught(std::current_exception());
                track_.failure =
                    done->file
                        ? failureOf(done->name, FailedStep::PutInPlace, done->file->path(), why)
                        : failureOf(done->name, FailedStep::WriteFile, done->target(), why);
                return false;
            }
            events_.spreadInPlace(done->index, done->name);
        }
        return true;
    }

    // Puts spreads in place in order until fewer than `limit` are in flight; false on a failure
    // or, when `stoppable`, a stop.
    bool waitForRoom(std::size_t limit, bool stoppable) {
        for (;;) {
            if (!putFinishedInPlace()) return false;
            if (writers_.inFlight() < limit) return true;
            if (stoppable && events_.stopRequested()) {
                track_.interrupted = true;
                return false;
            }
            writers_.waitOldest(kStopPoll);
        }
    }

    const Book& book_;
    const JoinRequest& request_;
    const JoinSettings& settings_;
    const std::size_t jobs_;
    const std::string& sourceFolder_;
    JoinEvents& events_;
    const std::size_t spreadCount_;

    MemoryBudget budget_;
    SpreadCosts costs_;
    std::vector<SpreadCost> reserved_;  // per spread, what it took of the budget
    std::uint64_t keptRight_ = 0;       // budget held by a right page kept for the next spread

    // Before the workers: they must outlive every job they may still be running.
    std::atomic<bool> abandon_{false};
    ReaderStop stop_{events_};
    Bitmap left_;   // the left page, which becomes the spread
    Bitmap right_;  // the right page
    OrderedWork<PageJob> readers_;
    OrderedWork<SpreadJob> writers_;

    std::size_t requested_ = 0;  // spreads whose pages were asked of the readers
    RunTrack track_;
};

}  // namespace

JoinResult makeSpreads(const Book& book, JoinEvents& events) {
    // On the heap: the two page bitmaps and the pools are more than a stack frame should hold.
    auto maker = std::make_unique<SpreadMaker>(book, events);
    return maker->run();
}

}  // namespace fv
