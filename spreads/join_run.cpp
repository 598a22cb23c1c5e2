// The join run: the checks, then the spreads in imposition order. With `jobs` above 1, pages of
// up to `jobs` spreads are loaded (file and decode) ahead on worker threads, and spreads are
// encoded and written on up to `jobs` others; handing pages to LeftImage and RightImage (whose
// drawing-surface state carries from spread to spread), composing, and putting files in place
// stay on the calling thread, in spread order. No Qt, no terminal.
#include "spreads/join_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "common/checked.h"
#include "common/integer.h"
#include "image/bitmap.h"
#include "image/bitmap_ops.h"
#include "image/png_writer.h"
#include "image/resolution.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spreads/booklet.h"
#include "spreads/booklet_page.h"
#include "spreads/compose.h"
#include "spreads/ordered_work.h"
#include "spreads/page_reader.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

const char* const kWorking = "処理中";
const char* const kFinished = "処理完了！";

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

// `why`, led by what was being done and to which file unless it names that file already.
std::string causeNaming(const std::string& doing, const std::string& target,
                        const std::string& why) {
    if (why.find(target) != std::string::npos) return why;
    return doing + " " + target + ": " + why;
}

// One page for the readers: run() loads it (file and decode), or for a booklet makes it ready
// (see prepareBookletPage); a failure waits for the spread that needs the page.
struct PageJob {
    PageJob(std::string name, const std::string& folder, const std::string* booklet = nullptr,
            const std::atomic<bool>* abandon = nullptr)
        : name(std::move(name)), folder(folder), booklet(booklet), abandon(abandon) {}

    void run() noexcept {
        try {
            if (booklet != nullptr)
                prepared = prepareBookletPage(name, folder, *booklet, abandon);
            else
                page = loadPage(name, folder);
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
    const std::string* booklet;
    const std::atomic<bool>* abandon;
    std::optional<Bitmap> page;
    std::optional<BookletPage> prepared;
    std::exception_ptr failure;
};

// One spread for the writers: run() encodes it into a new file beside its target and frees
// its pixels. A file not put in place by the time the job is dropped is discarded with it.
struct SpreadJob {
    SpreadJob(std::string name, Bitmap&& spread, const JoinSettings& settings,
              const std::atomic<bool>& abandon)
        : name(std::move(name)), spread(std::move(spread)), settings(settings), abandon(abandon) {}

    void run() noexcept {
        try {
            if (settings.format != nullptr)
                file = writeSpreadPending(spread, settings.destFolder, name, *settings.format,
                                          &abandon);
            ok = true;
        } catch (...) {
            cause = writeFailureCause(std::current_exception());
        }
        spread = Bitmap{};
    }

    // The cause of a failed write, naming the file. Never throws: it runs on a worker, where an
    // escaping exception would end the process.
    std::string writeFailureCause(std::exception_ptr e) const noexcept {
        try {
            return causeNaming("could not write", target(), describe(e));
        } catch (...) {
            return std::string();
        }
    }

    // The file this job's spread goes to.
    std::string target() const { return spreadPath(settings.destFolder, name, *settings.format); }

    std::string name;
    Bitmap spread;
    const JoinSettings& settings;
    const std::atomic<bool>& abandon;  // the run keeps none of the spreads not yet taken
    bool ok = false;
    std::optional<platform::NewFile> file;  // a spread file; none for a format that writes nothing
    std::string cause;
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
    SpreadMaker(const JoinInput& input, const JoinSettings& settings, const JoinUi& ui)
        : pages_(input.pages),
          names_(input.names),
          settings_(settings),
          ui_(ui),
          imposition_(impositionOf(settings, input.pages.size())),
          spreadCount_(imposition_.spreadCount()),
          readers_(settings.jobs == 1 ? 0 : settings.jobs),
          writers_(settings.jobs) {}

    // However the run ends, spreads still being encoded are not kept: they give up at once.
    ~SpreadMaker() { abandon_ = true; }

    // Every spread in order, and the one failure message. Completed, Failed or Interrupted.
    JoinOutcome run() {
        if (settings_.format != nullptr && settings_.format->wholeBook) startBooklet();
        try {
            for (std::size_t k = 0; k < spreadCount_; ++k) {
                if (!waitForRoom(settings_.jobs, true)) break;
                if (stopRequested()) {
                    interrupted_ = true;
                    break;
                }
                makeSpread(k);
            }
            if (!failure_ && !interrupted_ && waitForRoom(1, true) && booklet_) finishBooklet();
        } catch (...) {
            const std::string why = describe(std::current_exception());
            const SpreadFailure here{tmpFileName_, doing_.empty() ? why : doing_ + ": " + why};
            // The spreads before this one still go in place; the earliest failure is the one
            // reported, as it would have ended the run first.
            try {
                waitForRoom(1, false);
            } catch (...) {
            }
            if (!failure_) failure_ = here;
        }

        abandon_ = true;
        readers_.discardAll();
        writers_.discardAll();
        if (failure_) {
            call(ui_.spreadFailed, *failure_);
            call(ui_.showMessage, messageText(RunMessage::SpreadFailed), RunMessage::SpreadFailed);
            return JoinOutcome::Failed;
        }
        return interrupted_ ? JoinOutcome::Interrupted : JoinOutcome::Completed;
    }

  private:
    bool stopRequested() const { return ui_.stopRequested && ui_.stopRequested(); }

    const std::string& pageName(std::int32_t index) const {
        return pages_[static_cast<std::size_t>(index)];
    }

    // What the readers load for a spread, in order: its pages, where a half is blank only the
    // other one, and where both are, the last page of the list for their size and format.
    std::vector<std::int32_t> loadsOf(const SpreadPages& p) const {
        if (p.left == kBlankPage && p.right == kBlankPage)
            return {static_cast<std::int32_t>(pages_.size()) - 1};
        std::vector<std::int32_t> loads;
        for (const std::int32_t page : {p.left, p.right})
            if (page != kBlankPage) loads.push_back(page);
        return loads;
    }

    // Spread k: its status, its two pages handed over in turn, the composition, and the spread
    // taken out of LeftImage for a writer.
    void makeSpread(std::size_t k) {
        doing_.clear();
        if (k >= names_.size()) {
            tmpFileName_.clear();
            throw Failure(Reason::OutOfRange, "no output name for spread " +
                                                  IntToStr(static_cast<std::int64_t>(k) + 1));
        }
        tmpFileName_ = names_[k];
        call(ui_.setStatus, 0, kWorking);
        call(ui_.setStatus, 1, tmpFileName_);
        if (booklet_) {
            drawSpread(k);
            return;
        }

        askPagesAhead(k);
        const SpreadPages p = imposition_.spread(k);
        if (p.left != kBlankPage) takePage(LeftImage_, pageName(p.left));
        if (p.right != kBlankPage) takePage(RightImage_, pageName(p.right));
        makeBlankHalves(p);
        doing_ = "could not compose the spread";
        composeSpread(LeftImage_, RightImage_, settings_.Nodo, p.creep);
        doing_.clear();
        writers_.submit(
            std::make_unique<SpreadJob>(tmpFileName_, takeImage(LeftImage_), settings_, abandon_));
    }

    // Spread k of a booklet: its pages' images written into the file as each is taken, then
    // the page that draws them where the composition would put them. The fills follow
    // LeftImage and RightImage as the composing run has them: a PNG page with alpha turns its
    // bitmap's fill black for good.
    void drawSpread(std::size_t k) {
        const SpreadPages p = imposition_.spread(k);
        BookletHalf left, right;
        PageSize leftSize, rightSize;
        if (p.left != kBlankPage) leftSize = takeBookletPage(pageName(p.left), leftFill_, left);
        if (p.right != kBlankPage)
            rightSize = takeBookletPage(pageName(p.right), rightFill_, right);
        // A blank page has the size of the page it faces, or where both halves are blank, of
        // the last page.
        if (p.left == kBlankPage && p.right == kBlankPage) {
            Rgb unused = kWhite;
            BookletHalf none;
            leftSize = rightSize = takeBookletPage(pages_.back(), unused, none, false);
        } else if (p.left == kBlankPage) {
            leftSize = rightSize;
        } else if (p.right == kBlankPage) {
            rightSize = leftSize;
        }
        left.fill = leftFill_;
        right.fill = rightFill_;
        doing_ = "could not compose the spread";
        const SpreadGeometry geometry =
            spreadGeometry(leftSize, rightSize, settings_.Nodo, p.creep);
        doing_.clear();
        writingBooklet([&] { booklet_->appendSpread(geometry, left, right); });
        call(ui_.stepProgress);
    }

    // The next page from the readers, its image written into the booklet (unless `draw` is
    // false: only its size is wanted); `fill` is the fill of the page bitmap it goes into.
    PageSize takeBookletPage(const std::string& name, Rgb& fill, BookletHalf& half,
                             bool draw = true) {
        askBookletPagesAhead();
        doing_ = "could not read page " + name;
        BookletPage page;
        try {
            page = readers_.takeOldest()->takePrepared();
        } catch (const Failure& f) {
            // The spool of a decoded page is the booklet's.
            if (f.reason() == Reason::FileWrite || f.reason() == Reason::Interrupted) {
                doing_.clear();
                throw Failure(f.reason(),
                              causeNaming("could not write", booklet_->path(), f.message()));
            }
            throw;
        }
        if (!draw) return page.size;
        if (page.blackensFill) fill = kBlack;
        if (page.size.width == 0 || page.size.height == 0) call(ui_.emptyPage, name);
        if (!page.image) return page.size;
        doing_.clear();
        writingBooklet([&] {
            half.image = booklet_->addImage(
                *page.image, [&page](const ByteSink& sink) { page.writeData(sink); });
        });
        return page.size;
    }

    // Runs `write`, a failure of it naming the booklet.
    template <typename Write>
    void writingBooklet(const Write& write) {
        try {
            write();
        } catch (...) {
            throw Failure(Reason::FileWrite, causeNaming("could not write", booklet_->path(),
                                                         describe(std::current_exception())));
        }
    }

    // Pages ahead for the booklet, in the order they are taken: with the one being written,
    // at most `jobs` page files held at once.
    void askBookletPagesAhead() {
        if (bookletLoads_.empty() && requested_ == 0) {
            const std::size_t spreads = std::min(spreadCount_, names_.size());
            for (std::size_t k = 0; k < spreads; ++k)
                for (const std::int32_t page : loadsOf(imposition_.spread(k)))
                    bookletLoads_.push_back(page);
            requested_ = 1;
        }
        while (nextLoad_ < bookletLoads_.size() && readers_.inFlight() < settings_.jobs) {
            readers_.submit(std::make_unique<PageJob>(pageName(bookletLoads_[nextLoad_]),
                                                      settings_.sourceFolder, &booklet_->path(),
                                                      &abandon_));
            ++nextLoad_;
        }
    }

    // The booklet of the run, and the resolution of its pages: the setting's, or the one
    // stored in the first page's file (a separate look at it), or the default.
    void startBooklet() {
        int dpi = settings_.dpi;
        DpiSource from = DpiSource::Setting;
        if (dpi <= 0) {
            from = DpiSource::Default;
            dpi = kDefaultDpi;
            try {
                const platform::FileBytes first = platform::readWholeFile(
                    pagePath(settings_.sourceFolder, pages_.front()), kMaxPixelBytes);
                if (const std::optional<int> stored = storedDpi(first.bytes())) {
                    dpi = *stored;
                    from = DpiSource::PageFile;
                }
            } catch (const Failure&) {
                // The page fails at its own spread; until then the default stands.
            }
        }
        PdfInfo info;
        info.title =
            settings_.prefix.empty() ? folderName(settings_.sourceFolder) : settings_.prefix;
        booklet_.emplace(bookletPath(settings_.destFolder, settings_.prefix), std::move(info),
                         BookletLayout{dpi});
        call(ui_.bookletStarted, booklet_->path(), dpi, from, pages_.front());
    }

    // The booklet's last bytes and its place under its name, once every page is in.
    void finishBooklet() {
        try {
            booklet_->finish();
        } catch (...) {
            throw Failure(Reason::FileWrite, causeNaming("could not write", booklet_->path(),
                                                         describe(std::current_exception())));
        }
    }

    // A blank page is white, of the size and pixel format of the page it faces, or where both
    // halves are blank, of the last page. It is not read, so the drawing surface stays as it is.
    void makeBlankHalves(const SpreadPages& p) {
        if (p.left == kBlankPage && p.right == kBlankPage) {
            Bitmap last;
            takePage(last, pageName(static_cast<std::int32_t>(pages_.size()) - 1));
            assignImage(LeftImage_, blankLike(last, kWhite));
            assignImage(RightImage_, blankLike(last, kWhite));
        } else if (p.left == kBlankPage) {
            assignImage(LeftImage_, blankLike(RightImage_, kWhite));
        } else if (p.right == kBlankPage) {
            assignImage(RightImage_, blankLike(LeftImage_, kWhite));
        }
    }

    // The next page from the readers into `image`.
    void takePage(Bitmap& image, const std::string& name) {
        doing_ = "could not read page " + name;
        std::optional<Bitmap> page = readers_.takeOldest()->take();
        const bool empty = page && (page->width == 0 || page->height == 0);
        handOver(image, std::move(page), name);
        if (empty) call(ui_.emptyPage, name);
    }

    // The pages of spread k and of the next jobs - 1 (those with a name) are asked of the
    // readers; with fewer than `jobs` spreads at the writers, the run then holds at most
    // jobs x (two pages and one spread). A page whose load failed fails the run at its own
    // spread.
    void askPagesAhead(std::size_t k) {
        const std::size_t until = std::min({k + settings_.jobs, spreadCount_, names_.size()});
        for (; requested_ < until; ++requested_) {
            for (const std::int32_t page : loadsOf(imposition_.spread(requested_)))
                readers_.submit(std::make_unique<PageJob>(pageName(page), settings_.sourceFolder));
        }
    }

    // Puts finished spreads in place, oldest first, each followed by its step of progress;
    // false at the first spread that failed (then failure_ says which).
    bool putFinishedInPlace() {
        while (writers_.inFlight() > 0 && writers_.oldestFinished()) {
            const std::unique_ptr<SpreadJob> done = writers_.takeOldest();
            if (!done->ok) {
                failure_ = SpreadFailure{done->name, done->cause};
                return false;
            }
            try {
                if (done->file) commitPending(*done->file);
            } catch (...) {
                const std::string why = describe(std::current_exception());
                failure_ = SpreadFailure{
                    done->name, done->file
                                    ? "could not put " + done->file->path() + " in place: " + why
                                    : causeNaming("could not write", done->target(), why)};
                return false;
            }
            call(ui_.stepProgress);
        }
        return true;
    }

    // Puts spreads in place in order until fewer than `limit` are in flight; false on a failure
    // or, when `stoppable`, a stop.
    bool waitForRoom(std::size_t limit, bool stoppable) {
        for (;;) {
            if (!putFinishedInPlace()) return false;
            if (writers_.inFlight() < limit) return true;
            if (stoppable && stopRequested()) {
                interrupted_ = true;
                return false;
            }
            writers_.waitOldest(kStopPoll);
        }
    }

    const std::vector<std::string>& pages_;
    const std::vector<std::string>& names_;
    const JoinSettings& settings_;
    const JoinUi& ui_;
    const Imposition imposition_;
    const std::size_t spreadCount_;

    // Before the workers: it must outlive every job they may still be running.
    std::atomic<bool> abandon_{false};
    std::optional<Booklet> booklet_;  // for a format that holds the whole book
    Bitmap LeftImage_;
    Bitmap RightImage_;
    OrderedWork<PageJob> readers_;
    OrderedWork<SpreadJob> writers_;

    std::size_t requested_ = 0;               // spreads whose pages were asked of the readers
    std::vector<std::int32_t> bookletLoads_;  // a booklet's pages, in the order they are taken
    std::size_t nextLoad_ = 0;                // the first of them not yet asked of the readers
    Rgb leftFill_ = kWhite;                   // a booklet's stand-ins for the fill colours of
    Rgb rightFill_ = kWhite;                  // LeftImage and RightImage
    std::string tmpFileName_;
    std::string doing_;  // what the calling thread is at, for the cause of its failure
    std::optional<SpreadFailure> failure_;
    bool interrupted_ = false;
};

// Takes the destination folder for this run until `lock` is dropped, so that two runs never
// write into one folder at once, and then removes what runs that died there left behind;
// false when another run holds it. A folder that cannot be opened is not held: writing into it
// fails at the first spread, as it always has.
bool holdDestination(const std::string& folder, std::optional<platform::FolderLock>& lock) {
    try {
        lock = platform::FolderLock::tryTake(folder);
    } catch (const Failure&) {
        return true;
    }
    if (!lock) return false;
    platform::removeLeftovers(folder);
    return true;
}

}  // namespace

Failure progressRangeFailure() {
    return Failure(Reason::OutOfRange, "プロパティ TProgressBar が範囲外です");
}

const char* messageText(RunMessage message) {
    switch (message) {
        case RunMessage::NoPages:
            return "変換元フォルダにPNGファイルが存在しません";
        case RunMessage::NotFourfold:
            return "画像ファイルの枚数は4の倍数にしてください";
        case RunMessage::FolderInUse:
            return "先フォルダは別の結合処理が使用中です";
        case RunMessage::SpreadFailed:
            return "ファイル出力に失敗しました。";
        case RunMessage::Done:
            return "完了しました";
    }
    return "";
}

std::optional<RunMessage> pageListRefusal(const std::vector<std::string>& pages, Padding pad) {
    if (pages.empty()) return RunMessage::NoPages;
    if (pages.size() % 4 != 0 && pad == Padding::None) return RunMessage::NotFourfold;
    return std::nullopt;
}

Imposition impositionOf(const JoinSettings& settings, std::size_t pageCount) {
    return Imposition(pageCount, settings.binding, settings.layout, settings.pad, settings.creep);
}

std::size_t jobsFor(int jobs) {
    if (jobs > 0) return std::min(static_cast<std::size_t>(jobs), kMaxJobs);
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, kMaxJobs);
}

DestinationCheck checkDestination(const JoinSettings& settings) {
    // The folder the spread files go into: the text with the separator they get.
    const std::string folder = settings.destFolder + platform::kSeparator;
    switch (platform::pathKind(folder)) {
        case platform::PathKind::Missing:
            // A file of that name (or its path) ends in "not a folder" on the way.
            return {platform::pathKind(settings.destFolder) == platform::PathKind::NotFolder
                        ? DestinationProblem::NotFolder
                        : DestinationProblem::Missing,
                    {}};
        case platform::PathKind::NotFolder:
            return {DestinationProblem::NotFolder, {}};
        default:
            break;
    }
    if (platform::sameFolder(folder, settings.sourceFolder))
        return {DestinationProblem::IsSource, {}};
    if (std::string why = platform::whyNotWritable(folder); !why.empty())
        return {DestinationProblem::NotWritable, std::move(why)};
    return {};
}

const char* messageText(DestinationProblem problem) {
    switch (problem) {
        case DestinationProblem::None:
            return "";
        case DestinationProblem::Missing:
        case DestinationProblem::NotFolder:
            return "指定されたパスが見つかりません";
        case DestinationProblem::NotWritable:
            return "先フォルダに書き込めません";
        case DestinationProblem::IsSource:
            return "先フォルダが元フォルダと同じです";
    }
    return "";
}

JoinSettings settingsOf(const JoinInput& input) {
    JoinSettings s;
    s.Nodo = input.gutterEnabled ? StrToInt(input.gutterText) : 0;
    // The window's two saddle-stitch entries follow its two plain ones.
    const bool saddle = input.bindingIndex == 2 || input.bindingIndex == 3;
    s.binding = saddle ? bindingOf(input.bindingIndex - 2) : bindingOf(input.bindingIndex);
    s.layout = saddle ? Layout{0} : input.layout;
    s.pad = input.pad;
    s.creep = input.creep;
    s.dpi = input.dpi;
    s.format = formatByLabel(input.format);
    if (input.naming.prefixEnabled) s.prefix = input.naming.prefixText;
    s.jobs = jobsFor(input.jobs);
    s.sourceFolder = platform::expandFullPath(input.sourceFolder);
    s.destFolder = input.destFolder;
    return s;
}

JoinOutcome runJoin(const JoinInput& input, const JoinUi& ui) {
    if (const std::optional<RunMessage> refusal = pageListRefusal(input.pages, input.pad)) {
        call(ui.showMessage, messageText(*refusal), *refusal);
        return JoinOutcome::Refused;
    }
    const JoinSettings settings = settingsOf(input);
    std::optional<platform::FolderLock> destination;
    if (!holdDestination(settings.destFolder + platform::kSeparator, destination)) {
        call(ui.showMessage, messageText(RunMessage::FolderInUse), RunMessage::FolderInUse);
        return JoinOutcome::Refused;
    }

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

    auto maker = std::make_unique<SpreadMaker>(input, settings, ui);
    const JoinOutcome outcome = maker->run();

    call(ui.setProgressVisible, false);
    call(ui.setStatus, 0, kFinished);
    call(ui.setStatus, 1, "");
    maker.reset();
    call(ui.setBusyCursor, false);
    call(ui.showMessage, messageText(RunMessage::Done), RunMessage::Done);
    call(ui.setProgressVisible, false);
    return outcome;
}

}  // namespace fv
