// The join run's pipeline: see spread_maker.h. With `jobs` above 1, pages of up to `jobs`
// spreads are loaded (file and decode) ahead on worker threads, and spreads are encoded and
// written on up to `jobs` others; handing pages to the left and right page bitmaps (whose
// drawing-surface state carries from spread to spread), composing, and putting files in place
// stay on the calling thread, in spread order.
#include "spreads/spread_maker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/checked.h"
#include "common/integer.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/bitmap_geometry.h"
#include "image/png_writer.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spreads/booklet.h"
#include "spreads/booklet_page.h"
#include "spreads/compose.h"
#include "spreads/memory_budget.h"
#include "spreads/ordered_work.h"
#include "spreads/page_reader.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

// How long the calling thread waits for a worker before it asks stopRequested again.
constexpr std::chrono::milliseconds kStopPoll{20};

// The failure in flight as data. Never throws: it also runs on workers, where an escaping
// exception would end the process.
struct Caught {
    Reason reason = Reason::Internal;
    std::string message;
};

Caught caught(std::exception_ptr e) noexcept {
    try {
        try {
            std::rethrow_exception(e);
        } catch (const Failure& f) {
            return {f.reason(), f.message()};
        } catch (const std::bad_alloc&) {
            return {Reason::OutOfMemory, "out of memory"};
        } catch (const std::exception& x) {
            return {Reason::Internal, x.what()};
        } catch (...) {
            return {Reason::Internal, "unknown error"};
        }
    } catch (...) {
        return {Reason::OutOfMemory, {}};  // the message itself could not be copied
    }
}

SpreadFailure failureOf(std::string spread, FailedStep step, std::string subject, const Caught& c) {
    return SpreadFailure{std::move(spread), step, std::move(subject), c.reason, c.message};
}

// One page for the readers: run() loads it (file and decode), or for a booklet makes it ready
// (see prepareBookletPage), asking `stop` as it goes; a failure waits for the spread that needs
// the page.
struct PageJob {
    PageJob(std::string name, const std::string& folder, const StopQuery& stop,
            const std::string* booklet = nullptr, const std::atomic<bool>* abandon = nullptr)
        : name(std::move(name)), folder(folder), stop(stop), booklet(booklet), abandon(abandon) {}

    void run() noexcept {
        try {
            throwIfStopped(stop, "page not read");
            if (booklet != nullptr)
                prepared = prepareBookletPage(name, folder, *booklet, abandon, stop);
            else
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
    BookletPage takePrepared() {
        if (failure) std::rethrow_exception(failure);
        return std::move(*prepared);
    }

    std::string name;
    const std::string& folder;
    const StopQuery& stop;
    const std::string* booklet;
    const std::atomic<bool>* abandon;
    std::uint64_t reserved = 0;  // of the run's budget, for a booklet's page
    std::optional<Bitmap> page;
    PageDamage damage = PageDamage::None;  // of `page`; a prepared page holds its own
    std::optional<BookletPage> prepared;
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

// The source folder's own name, for a title: the last segment of its expanded path.
std::string folderName(const std::string& fullPath) {
    std::string path = fullPath;
    while (path.size() > 1 && path.back() == platform::kSeparator) path.pop_back();
    const std::size_t slash = path.rfind(platform::kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The protected block of the run and its working objects: the two page bitmaps, the readers of
// the pages ahead, and the writers (which stand in for the encoder objects: every encoding
// starts from the spread alone). One job means one spread at a time: no reader threads and
// nothing read ahead. Otherwise one reader per job, which leaves the calling thread to hand
// over and compose: with fewer, it loads pages itself and becomes the slowest link (comic book,
// two cores: 8.8 s against 6.1 s).
class SpreadMaker {
  public:
    SpreadMaker(const JoinRequest& request, const std::string& sourceFolder, JoinEvents& events,
                const std::optional<BookletPlan>& bookletPlan)
        : request_(request),
          settings_(request.settings),
          jobs_(std::clamp<std::size_t>(request.settings.jobs, 1, kMaxJobs)),
          sourceFolder_(sourceFolder),
          events_(events),
          bookletPlan_(bookletPlan),
          imposition_(impositionOf(request.settings, request.pages.size())),
          spreadCount_(imposition_.spreadCount()),
          budget_(runBudget(request.settings)),
          costs_(request, sourceFolder),
          reserved_(spreadCount_),
          readers_(jobs_ == 1 ? 0 : jobs_),
          writers_(jobs_) {}

    // However the run ends, spreads still being encoded are not kept: they give up at once.
    ~SpreadMaker() { abandon_ = true; }

    JoinResult run() {
        if (settings_.format->wholeBook) startBooklet();
        try {
            for (std::size_t k = 0; k < spreadCount_; ++k) {
                if (!waitForRoom(jobs_, true)) break;
                if (events_.stopRequested()) {
                    interrupted_ = true;
                    break;
                }
                if (!makeSpread(k)) break;
            }
            if (!failure_ && !interrupted_ && waitForRoom(1, true) && booklet_) finishBooklet();
        } catch (...) {
            const SpreadFailure here =
                failureOf(name_, step_, subject_, caught(std::current_exception()));
            // The spreads before this one still go in place; the earliest failure is the one
            // reported, as it would have ended the run first.
            try {
                waitForRoom(1, false);
            } catch (...) {
            }
            if (!failure_) failure_ = here;
        }

        abandon_ = true;
        stopReaders_ = true;
        readers_.discardAll();
        writers_.discardAll();
        if (failure_) return {JoinOutcome::Failed, std::nullopt, failure_};
        return {interrupted_ ? JoinOutcome::Interrupted : JoinOutcome::Completed};
    }

  private:
    const std::string& pageName(std::int32_t index) const {
        return request_.pages[static_cast<std::size_t>(index)];
    }

    // What the readers load for a spread, in order: its pages, where a half is blank only the
    // other one, and where both are, the last page of the list for their size and format.
    std::vector<std::int32_t> loadsOf(const SpreadPages& p) const {
        if (p.left == kBlankPage && p.right == kBlankPage)
            return {static_cast<std::int32_t>(request_.pages.size()) - 1};
        std::vector<std::int32_t> loads;
        for (const std::int32_t page : {p.left, p.right})
            if (page != kBlankPage) loads.push_back(page);
        return loads;
    }

    // What the calling thread is at, for the cause of its failure.
    void doing(FailedStep step, std::string subject = {}) {
        step_ = step;
        subject_ = std::move(subject);
    }

    // Spread k: its start, its two pages handed over in turn, the composition, and the spread
    // taken out of the left page's bitmap for a writer. False when the run stops or a spread
    // before it failed meanwhile.
    bool makeSpread(std::size_t k) {
        doing(FailedStep::Other);
        if (k >= request_.names.size()) {
            name_.clear();
            throw Failure(Reason::OutOfRange, "no output name for spread " +
                                                  IntToStr(static_cast<std::int64_t>(k) + 1));
        }
        name_ = request_.names[k];
        events_.spreadStarted(k, name_);
        if (booklet_) return drawSpread(k);

        if (!askPagesAhead(k)) return false;
        const SpreadPages p = imposition_.spread(k);
        if (p.left != kBlankPage && !takePage(left_, pageName(p.left))) return false;
        if (p.right != kBlankPage && !takePage(right_, pageName(p.right))) return false;
        if (!makeBlankHalves(p)) return false;
        doing(FailedStep::Compose);
        composeSpread(left_, right_, settings_.gutter, p.creep);
        releasePages(k);
        doing(FailedStep::Other);
        writers_.submit(
            std::make_unique<SpreadJob>(k, name_, takeImage(left_), request_, abandon_));
        return true;
    }

    // Spread k of a booklet: its pages' images written into the file as each is taken, then
    // the page that draws them where the composition would put them. The fills follow the
    // left and right page bitmaps as a composing run has them: a PNG page with alpha turns
    // its bitmap's fill black for good. False when the run stops first.
    bool drawSpread(std::size_t k) {
        const SpreadPages p = imposition_.spread(k);
        BookletHalf left, right;
        PageSize leftSize, rightSize;
        // The spread is composed in the left page's bitmap, or with a blank left page, in one
        // like the right page's: that page's transparent mark is the spread file's.
        if (p.left != kBlankPage &&
            !takeBookletPage(pageName(p.left), leftFill_, left, leftSize, true))
            return false;
        if (p.right != kBlankPage &&
            !takeBookletPage(pageName(p.right), rightFill_, right, rightSize, p.left == kBlankPage))
            return false;
        // A blank page has the size of the page it faces, or where both halves are blank, of
        // the last page, which its header gives.
        if (p.left == kBlankPage && p.right == kBlankPage) {
            const std::string& last = request_.pages.back();
            doing(FailedStep::ReadPage, last);
            if (const std::optional<PageHeader> header = loadPageHeader(last, sourceFolder_))
                leftSize = rightSize = {header->width, header->height};
        } else if (p.left == kBlankPage) {
            leftSize = rightSize;
        } else if (p.right == kBlankPage) {
            rightSize = leftSize;
        }
        left.fill = leftFill_;
        right.fill = rightFill_;
        doing(FailedStep::Compose);
        const SpreadGeometry geometry =
            spreadGeometry(leftSize, rightSize, settings_.gutter, p.creep);
        doing(FailedStep::WriteFile, booklet_->path());
        booklet_->appendSpread(geometry, left, right);
        doing(FailedStep::Other);
        events_.spreadInPlace(k, name_);
        return true;
    }

    // The next page from the readers, its image written into the booklet and its size in
    // `size`; `fill` is the fill of the page bitmap it goes into; `keyed`: its transparent
    // colour is the spread's, and masks its image. False when the run stops first, however far
    // the page's decoding has gone.
    bool takeBookletPage(const std::string& name, Rgb& fill, BookletHalf& half, PageSize& size,
                         bool keyed) {
        askBookletPagesAhead();
        doing(FailedStep::ReadPage, name);
        if (!waitForPage()) return false;
        BookletPage page;
        std::uint64_t reserved = 0;
        try {
            const std::unique_ptr<PageJob> job = readers_.takeOldest();
            reserved = job->reserved;
            page = job->takePrepared();
        } catch (const Failure& f) {
            budget_.give(reserved);
            // Only a stop gives up a read halfway while the run goes on.
            if (f.reason() == Reason::Interrupted) {
                interrupted_ = true;
                return false;
            }
            // The spool of a decoded page is the booklet's.
            if (f.reason() == Reason::FileWrite) doing(FailedStep::WriteFile, booklet_->path());
            throw;
        }
        size = page.size;
        if (page.blackensFill) fill = kBlack;
        if (page.size.width == 0 || page.size.height == 0) events_.emptyPage(name);
        if (page.profileLeftOut) events_.profileLeftOut(name);
        if (page.damage != PageDamage::None)
            events_.damagedPage(name_, name, pageDamageWords(page.damage));
        if (page.image) {
            if (keyed) page.image->colourKey = page.colourKey;
            doing(FailedStep::WriteFile, booklet_->path());
            half.image = booklet_->addImage(
                *page.image, [&page](const ByteSink& sink) { page.writeData(sink); });
        }
        budget_.give(reserved);
        return true;
    }

    // Pages ahead for the booklet, in the order they are taken (a spread of two blank pages
    // takes none): with the one being written, at most `jobs` page files are held at once.
    void askBookletPagesAhead() {
        if (!bookletLoadsListed_) {
            const std::size_t spreads = std::min(spreadCount_, request_.names.size());
            for (std::size_t k = 0; k < spreads; ++k) {
                const SpreadPages p = imposition_.spread(k);
                if (p.left == kBlankPage && p.right == kBlankPage) continue;
                for (const std::int32_t page : loadsOf(p)) bookletLoads_.push_back(page);
            }
            bookletLoadsListed_ = true;
        }
        while (nextLoad_ < bookletLoads_.size() && readers_.inFlight() < jobs_) {
            // A page is read once its memory fits the budget; the one taken next always does,
            // as nothing else is held then, unless it alone is larger than the budget.
            const std::int32_t page = bookletLoads_[nextLoad_];
            const std::uint64_t cost = costs_.ofPage(page);
            if (!budget_.take(cost)) {
                if (readers_.inFlight() > 0) break;
                beyondBudget("page " + pageName(page) + " needs", cost);
            }
            auto job = std::make_unique<PageJob>(pageName(page), sourceFolder_, readerStop_,
                                                 &booklet_->path(), &abandon_);
            job->reserved = cost;
            readers_.submit(std::move(job));
            ++nextLoad_;
        }
    }

    // The booklet of the run, laid out as its plan says (see booklet_plan.h).
    void startBooklet() {
        if (!bookletPlan_) throw Failure(Reason::Internal, "a booklet without its plan");
        PdfInfo info;
        info.title = settings_.prefix.empty() ? folderName(sourceFolder_) : settings_.prefix;
        booklet_.emplace(bookletPlan_->start.path, std::move(info), bookletPlan_->layout);
        events_.bookletStarted(bookletPlan_->start);
    }

    // The booklet's last bytes and its place under its name, once every page is in.
    void finishBooklet() {
        try {
            booklet_->finish();
        } catch (...) {
            failure_ = failureOf(name_, FailedStep::WriteFile, booklet_->path(),
                                 caught(std::current_exception()));
        }
    }

    // A blank page is white, of the size and pixel format of the page it faces, or where both
    // halves are blank, of the last page. It is not read, so the drawing surface stays as it is.
    // False when the run stops while the last page is read.
    bool makeBlankHalves(const SpreadPages& p) {
        if (p.left == kBlankPage && p.right == kBlankPage) {
            Bitmap last;
            if (!takePage(last, pageName(static_cast<std::int32_t>(request_.pages.size()) - 1)))
                return false;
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
        if (!waitForPage()) return false;
        std::optional<Bitmap> page;
        PageDamage damage = PageDamage::None;
        try {
            const std::unique_ptr<PageJob> job = readers_.takeOldest();
            page = job->take();
            damage = job->damage;
        } catch (const Failure& f) {
            // Only a stop gives up a read halfway.
            if (f.reason() != Reason::Interrupted) throw;
            interrupted_ = true;
            return false;
        }
        const bool empty = page && (page->width == 0 || page->height == 0);
        handOver(image, std::move(page), name);
        if (empty) events_.emptyPage(name);
        if (damage != PageDamage::None) events_.damagedPage(name_, name, pageDamageWords(damage));
        return true;
    }

    // Waits for the oldest page asked of the reader threads, asking the front end meanwhile;
    // on a stop, tells the readers, whose decoders then give up at their next question. With
    // one job the page is read on this thread when it is taken, and its decoder asks the front
    // end itself.
    bool waitForPage() {
        if (jobs_ == 1) return true;
        while (!readers_.waitOldest(kStopPoll)) {
            if (events_.stopRequested()) {
                stopReaders_ = true;
                interrupted_ = true;
                return false;
            }
        }
        return true;
    }

    // Spread k is composed: its pages' memory goes back to the budget. The right page goes now
    // (its bitmap keeps its surface state) rather than when the next right page replaces it,
    // so that the spread alone stays of this one; only where the next right page is one that
    // no reader reads, which leaves the bitmap as it was, is it kept, and its memory with it.
    void releasePages(std::size_t k) {
        std::uint64_t kept = 0;
        if (k + 1 < spreadCount_ && keepsRightPage(imposition_.spread(k + 1)))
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

    SpreadCost costOf(std::size_t k) {
        const SpreadPages p = imposition_.spread(k);
        return costs_.of(p, loadsOf(p));
    }

    // Fails the spread being made: `needs` more than the whole budget, which no waiting can give.
    [[noreturn]] void beyondBudget(const std::string& needs, std::uint64_t cost) {
        doing(FailedStep::Memory);
        throw Failure(Reason::TooLarge, needs + " " + megabytes(cost) +
                                            " at once, more than the run's memory budget of " +
                                            megabytes(budget_.total()));
    }

    // Takes spread k's memory from the budget, waiting for the writers to give some back;
    // false on a stop or a failure meanwhile. Throws when the spread needs more than the
    // whole budget, which no waiting can give.
    bool reserve(std::size_t k) {
        const SpreadCost cost = reserved_[k] = costOf(k);
        if (cost.total() > budget_.total())
            beyondBudget("its pages and the spread need", cost.total());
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
                interrupted_ = true;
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
        const std::size_t until = std::min({k + jobs_, spreadCount_, request_.names.size()});
        for (; requested_ < until; ++requested_) {
            if (requested_ == k) {
                if (!reserve(k)) return false;
            } else {
                reserved_[requested_] = costOf(requested_);
                if (!budget_.take(reserved_[requested_].total())) break;
            }
            for (const std::int32_t page : loadsOf(imposition_.spread(requested_)))
                readers_.submit(
                    std::make_unique<PageJob>(pageName(page), sourceFolder_, readerStop_));
        }
        return true;
    }

    // Puts finished spreads in place, oldest first, each followed by its event; false at the
    // first spread that failed (then failure_ says which).
    bool putFinishedInPlace() {
        while (writers_.inFlight() > 0 && writers_.oldestFinished()) {
            const std::unique_ptr<SpreadJob> done = writers_.takeOldest();
            budget_.give(reserved_[done->index].spread);
            if (done->failure) {
                failure_ =
                    failureOf(done->name, FailedStep::WriteFile, done->target(), *done->failure);
                return false;
            }
            try {
                if (done->file) commitPending(*done->file);
            } catch (...) {
                const Caught why = caught(std::current_exception());
                failure_ =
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
                interrupted_ = true;
                return false;
            }
            writers_.waitOldest(kStopPoll);
        }
    }

    const JoinRequest& request_;
    const JoinSettings& settings_;
    const std::size_t jobs_;
    const std::string& sourceFolder_;
    JoinEvents& events_;
    const std::optional<BookletPlan>& bookletPlan_;
    const Imposition imposition_;
    const std::size_t spreadCount_;

    MemoryBudget budget_;
    SpreadCosts costs_;
    std::vector<SpreadCost> reserved_;  // per spread, what it took of the budget
    std::uint64_t keptRight_ = 0;       // budget held by a right page kept for the next spread

    // Before the workers: they must outlive every job they may still be running.
    std::atomic<bool> abandon_{false};
    // What the readers' decoders ask: the flag the calling thread raises when it sees a stop
    // while it waits for them, and the front end itself for a page read on the calling thread.
    std::atomic<bool> stopReaders_{false};
    const std::thread::id callingThread_ = std::this_thread::get_id();
    const StopQuery readerStop_ = [this] {
        return stopReaders_.load(std::memory_order_relaxed) ||
               (std::this_thread::get_id() == callingThread_ && events_.stopRequested());
    };
    std::optional<Booklet> booklet_;  // for a format that holds the whole book
    Bitmap left_;                     // the left page, which becomes the spread
    Bitmap right_;                    // the right page
    OrderedWork<PageJob> readers_;
    OrderedWork<SpreadJob> writers_;

    std::size_t requested_ = 0;  // spreads whose pages were asked of the readers
    bool bookletLoadsListed_ = false;
    std::vector<std::int32_t> bookletLoads_;  // a booklet's pages, in the order they are taken
    std::size_t nextLoad_ = 0;                // the first of them not yet asked of the readers
    Rgb leftFill_ = kWhite;                   // a booklet's stand-ins for the fill colours of
    Rgb rightFill_ = kWhite;                  // the left and right page bitmaps
    std::string name_;                        // the spread being made
    FailedStep step_ = FailedStep::Other;
    std::string subject_;
    std::optional<SpreadFailure> failure_;
    bool interrupted_ = false;
};

}  // namespace

JoinResult makeSpreads(const JoinRequest& request, const std::string& sourceFolder,
                       JoinEvents& events, const std::optional<BookletPlan>& booklet) {
    // On the heap: the two page bitmaps and the pools are more than a stack frame should hold.
    auto maker = std::make_unique<SpreadMaker>(request, sourceFolder, events, booklet);
    return maker->run();
}

}  // namespace fv
