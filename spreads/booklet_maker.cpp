// The booklet's pipeline: see booklet_maker.h. With `jobs` above 1, up to `jobs` pages are made
// ready (read, and compressed where the PDF cannot carry the file's own data) ahead on reader
// threads; their images go into the file, and each spread's page after them, on the calling
// thread, in print order.
#include "spreads/booklet_maker.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "spreads/booklet.h"
#include "spreads/booklet_page.h"
#include "spreads/compose.h"
#include "spreads/memory_budget.h"
#include "spreads/pipeline.h"

namespace fv {
namespace {

// One page for the readers: run() makes it ready for the booklet (see prepareBookletPage),
// asking `stop` as it goes; a failure waits for the spread that needs the page.
struct BookletPageJob {
    BookletPageJob(std::string name, const std::string& folder, const std::string& booklet,
                   const std::atomic<bool>& abandon, const StopQuery& stop, std::uint64_t reserved)
        : name(std::move(name)),
          folder(folder),
          booklet(booklet),
          abandon(abandon),
          stop(stop),
          reserved(reserved) {}

    void run() noexcept {
        try {
            throwIfStopped(stop, "page not read");
            page = prepareBookletPage(name, folder, booklet, &abandon, stop);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // The page, or the failure of its reading.
    BookletPage take() {
        if (failure) std::rethrow_exception(failure);
        return std::move(*page);
    }

    std::string name;
    const std::string& folder;
    const std::string& booklet;
    const std::atomic<bool>& abandon;
    const StopQuery& stop;
    std::uint64_t reserved;  // of the run's budget, until the page's image is in the file
    std::optional<BookletPage> page;
    std::exception_ptr failure;
};

// The source folder's own name, for a title: the last segment of its expanded path.
std::string folderName(const std::string& fullPath) {
    std::string path = fullPath;
    while (path.size() > 1 && path.back() == platform::kSeparator) path.pop_back();
    const std::size_t slash = path.rfind(platform::kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The booklet file and the readers of the pages ahead. One job means one page at a time: no
// reader threads and nothing read ahead.
class BookletMaker {
  public:
    BookletMaker(const Book& book, JoinEvents& events, const BookletPlan& plan)
        : book_(book),
          settings_(book.settings()),
          jobs_(std::clamp<std::size_t>(settings_.jobs, 1, kMaxJobs)),
          events_(events),
          plan_(plan),
          budget_(runBudget(settings_)),
          costs_(book),
          loads_(pagesInPrintOrder(book)),
          readers_(jobs_ == 1 ? 0 : jobs_) {}

    // However the run ends, pages still being compressed are not kept: they give up at once.
    ~BookletMaker() { abandon_ = true; }

    JoinResult run() {
        start();
        try {
            for (std::size_t k = 0; k < book_.spreadCount(); ++k) {
                if (events_.stopRequested()) {
                    track_.interrupted = true;
                    break;
                }
                if (!drawSpread(k)) break;
            }
            if (!track_.interrupted) finish();
        } catch (...) {
            track_.failure = track_.here(std::current_exception());
        }
        abandon_ = true;
        stop_.raise();
        readers_.discardAll();
        return track_.result();
    }

  private:
    // Every page the readers make ready, in the order the spreads take them (a spread of two
    // blank pages takes none).
    static std::vector<std::int32_t> pagesInPrintOrder(const Book& book) {
        std::vector<std::int32_t> pages;
        for (std::size_t k = 0; k < book.namedSpreadCount(); ++k) {
            const SpreadPages p = book.spread(k);
            if (p.left == kBlankPage && p.right == kBlankPage) continue;
            for (const std::int32_t page : book.loads(k)) pages.push_back(page);
        }
        return pages;
    }

    // The booklet, laid out as its plan says, and its event.
    void start() {
        PdfInfo info;
        info.title = settings_.prefix.empty() ? folderName(book_.sourceFolder()) : settings_.prefix;
        booklet_.emplace(plan_.start.path, std::move(info), plan_.layout);
        events_.bookletStarted(plan_.start);
    }

    // The booklet's last bytes and its place under its name, once every page is in.
    void finish() {
        try {
            booklet_->finish();
        } catch (...) {
            track_.failure = failureOf(track_.name, FailedStep::WriteFile, booklet_->path(),
                                       caught(std::current_exception()));
        }
    }

    // Spread k: its start, its pages' images written into the file as each is taken, then the
    // page that draws them where the composition would put them. The fills follow the left and
    // right page bitmaps as a composing run has them: a PNG page with alpha turns its bitmap's
    // fill black for good. False when the run stops first.
    bool drawSpread(std::size_t k) {
        track_.startSpread(book_, k, events_);

        const SpreadPages p = book_.spread(k);
        BookletHalf left, right;
        PageSize leftSize, rightSize;
        // The spread is composed in the left page's bitmap, or with a blank left page, in one
        // like the right page's: that page's transparent mark is the spread file's.
        if (p.left != kBlankPage &&
            !takePage(book_.pageName(p.left), leftFill_, left, leftSize, true))
            return false;
        if (p.right != kBlankPage &&
            !takePage(book_.pageName(p.right), rightFill_, right, rightSize, p.left == kBlankPage))
            return false;
        // A blank half takes the size of its size source: the page it faces, taken above, or
        // where both halves are blank, the last page, which its header gives.
        const HalfSources from = book_.sizeSources(k);
        if (p.left == kBlankPage && p.right == kBlankPage) {
            track_.doing(FailedStep::ReadPage, book_.pageName(from.left));
            if (const PageHeader* header = book_.headerOrThrow(from.left))
                leftSize = rightSize = {header->width, header->height};
        } else if (p.left == kBlankPage) {
            leftSize = rightSize;
        } else if (p.right == kBlankPage) {
            rightSize = leftSize;
        }
        left.fill = leftFill_;
        right.fill = rightFill_;
        track_.doing(FailedStep::Compose);
        const SpreadGeometry geometry =
            spreadGeometry(leftSize, rightSize, settings_.gutter, p.creep);
        track_.doing(FailedStep::WriteFile, booklet_->path());
        booklet_->appendSpread(geometry, left, right);
        track_.doing(FailedStep::Other);
        events_.spreadInPlace(k, track_.name);
        return true;
    }

    // The next page from the readers, its image written into the booklet and its size in
    // `size`; `fill` is the fill of the page bitmap it goes into; `keyed`: its transparent
    // colour is the spread's, and masks its image. False when the run stops first, however far
    // the page's reading has gone.
    bool takePage(const std::string& name, Rgb& fill, BookletHalf& half, PageSize& size,
                  bool keyed) {
        askPagesAhead();
        track_.doing(FailedStep::ReadPage, name);
        if (!waitForPage(readers_, jobs_, events_, stop_, track_)) return false;
        BookletPage page;
        std::uint64_t reserved = 0;
        try {
            const std::unique_ptr<BookletPageJob> job = readers_.takeOldest();
            reserved = job->reserved;
            page = job->take();
        } catch (const Failure& f) {
            budget_.give(reserved);
            // Only a stop gives up a read halfway while the run goes on.
            if (f.reason() == Reason::Interrupted) {
                track_.interrupted = true;
                return false;
            }
            // The spool of a decoded page is the booklet's.
            if (f.reason() == Reason::FileWrite)
                track_.doing(FailedStep::WriteFile, booklet_->path());
            throw;
        }
        size = page.size;
        if (page.blackensFill) fill = kBlack;
        if (page.size.width == 0 || page.size.height == 0) events_.emptyPage(name);
        if (page.profileLeftOut) events_.profileLeftOut(name);
        if (page.damage != PageDamage::None)
            events_.damagedPage(track_.name, name, pageDamageWords(page.damage));
        if (page.image) {
            if (keyed) page.image->colourKey = page.colourKey;
            track_.doing(FailedStep::WriteFile, booklet_->path());
            half.image = booklet_->addImage(
                *page.image, [&page](const ByteSink& sink) { page.writeData(sink); });
        }
        budget_.give(reserved);
        return true;
    }

    // Pages ahead, in the order they are taken: with the one being written, at most `jobs`
    // page files are held at once.
    void askPagesAhead() {
        while (nextLoad_ < loads_.size() && readers_.inFlight() < jobs_) {
            // A page is read once its memory fits the budget; the one taken next always does,
            // as nothing else is held then, unless it alone is larger than the budget.
            const std::int32_t page = loads_[nextLoad_];
            const std::uint64_t cost = costs_.ofPage(page);
            if (!budget_.take(cost)) {
                if (readers_.inFlight() > 0) break;
                track_.doing(FailedStep::Memory);
                throw beyondBudget("page " + book_.pageName(page) + " needs", cost,
                                   budget_.total());
            }
            readers_.submit(std::make_unique<BookletPageJob>(book_.pageName(page),
                                                             book_.sourceFolder(), booklet_->path(),
                                                             abandon_, stop_.query(), cost));
            ++nextLoad_;
        }
    }

    const Book& book_;
    const JoinSettings& settings_;
    const std::size_t jobs_;
    JoinEvents& events_;
    const BookletPlan& plan_;

    MemoryBudget budget_;
    const SpreadCosts costs_;
    const std::vector<std::int32_t> loads_;  // every page the readers make ready, in order
    std::size_t nextLoad_ = 0;               // the first of them not yet asked of the readers
    RunTrack track_;

    // Before the booklet and the readers: they must outlive every job a reader may still run.
    std::atomic<bool> abandon_{false};
    ReaderStop stop_{events_};
    std::optional<Booklet> booklet_;
    OrderedWork<BookletPageJob> readers_;
    Rgb leftFill_ = kWhite;   // stand-ins for the fill colours of the left and right page
    Rgb rightFill_ = kWhite;  // bitmaps of a composing run
};

}  // namespace

JoinResult makeBooklet(const Book& book, JoinEvents& events, const BookletPlan& plan) {
    // On the heap: the pool is more than a stack frame should hold.
    auto maker = std::make_unique<BookletMaker>(book, events, plan);
    return maker->run();
}

}  // namespace fv
