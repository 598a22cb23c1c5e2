// The join run: what a front end is told and in which order, how the run ends, which pages
// land in which spread, and which files a failed or stopped run leaves behind, with one writer
// and with several.
#include "spreads/join_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "hostile_pages.h"
#include "image/bitmap.h"
#include "image/formats.h"
#include "image/pixel_convert.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "platform/files.h"
#include "test_support/bitmap_maker.h"
#include "test_support/page_files.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

using test::Colour;
using test::makePages;
using test::pageColour;
using test::ScratchFolder;

Rgb stripe(int page, int x) {
    return Rgb{static_cast<std::uint8_t>(10 * x + 5), static_cast<std::uint8_t>(20 * page), 7};
}

std::vector<std::string> spreadNames(int pages) {
    std::vector<std::string> names;
    for (int n = 0; n < pages / 2; ++n)
        names.push_back(std::to_string(n / 2 + 1) + (n % 2 ? "b" : "a"));
    return names;
}

// A front end that writes down every event, one line each.
struct Recorder : JoinEvents {
    std::vector<std::string> log;
    std::function<bool()> stop;

    void runStarted(std::size_t spreads) override {
        log.push_back("started " + std::to_string(spreads));
    }
    void spreadStarted(std::size_t k, const std::string& name) override {
        log.push_back("spread " + std::to_string(k) + " " + name);
    }
    void spreadInPlace(std::size_t k, const std::string& name) override {
        log.push_back("in place " + std::to_string(k) + " " + name);
    }
    void emptyPage(const std::string& page) override { log.push_back("empty " + page); }
    void leftoversKept(const std::vector<std::string>& names) override {
        std::string line = "kept";
        for (const std::string& name : names) line += " " + name;
        log.push_back(line);
    }
    void wideCreep(const WideCreep& c) override {
        log.push_back("wide creep " + c.page + " " + std::to_string(c.shift) + "/" +
                      std::to_string(c.width));
    }
    bool stopRequested() override { return stop && stop(); }

    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
};

struct Fixture {
    ScratchFolder dir;
    std::string src = dir.sub("src");
    std::string dest = dir.sub("dest");
    JoinRequest request(const std::vector<std::string>& pages, std::size_t jobs = 1) const {
        JoinRequest in;
        in.pages = pages;
        in.names = spreadNames(static_cast<int>(pages.size()));
        in.sourceFolder = src;
        in.destFolder = dest;
        in.settings.jobs = jobs;
        return in;
    }
    Bitmap spread(const std::string& name) const {
        return readPng(test::readFile(std::filesystem::path(dest) / (name + ".png")));
    }
    std::vector<std::string> written() const { return test::listDir(dest); }
};

JoinOutcome outcomeOf(const JoinRequest& request, Recorder& r) {
    return runJoin(request, r).outcome;
}

TEST(JoinRun, RefusalsTouchNothing) {
    Fixture f;
    struct Case {
        int pages;
        Padding pad;
        Refusal refusal;
    };
    const Case cases[] = {
        {0, Padding::None, Refusal::NoPages},
        {0, Padding::End, Refusal::NoPages},
        {6, Padding::None, Refusal::NotFourfold},
        {3, Padding::None, Refusal::NotFourfold},
    };
    for (const Case& c : cases) {
        Recorder r;
        JoinRequest in = f.request(makePages(f.src, c.pages));
        in.settings.pad = c.pad;
        const JoinResult result = runJoin(in, r);
        EXPECT_EQ(result.outcome, JoinOutcome::Refused) << c.pages;
        ASSERT_TRUE(result.refusal) << c.pages;
        EXPECT_EQ(result.refusal->what, c.refusal) << c.pages;
        EXPECT_TRUE(r.log.empty()) << c.pages;
    }
    EXPECT_TRUE(f.written().empty());
}

TEST(JoinRun, AFolderAnotherRunWritesIntoIsRefused) {
    Fixture f;
    std::optional<platform::FolderLock> other = platform::FolderLock::tryTake(f.dest);
    ASSERT_TRUE(other);
    Recorder r;
    const JoinResult refused = runJoin(f.request(makePages(f.src, 4)), r);
    EXPECT_EQ(refused.outcome, JoinOutcome::Refused);
    EXPECT_EQ(refused.refusal->what, Refusal::FolderInUse);
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(f.written().empty());
    other.reset();
    EXPECT_EQ(outcomeOf(f.request(makePages(f.src, 4)), r), JoinOutcome::Completed);
}

// What a front end throws when the run starts (the window's progress bar refusing an empty name
// list) ends the run before any page is read, and lets the destination go.
TEST(JoinRun, AnExceptionFromTheStartEscapesBeforeAnythingIsWritten) {
    Fixture f;
    struct Refusing : Recorder {
        void runStarted(std::size_t spreads) override {
            Recorder::runStarted(spreads);
            throw Failure(Reason::OutOfRange, "refused");
        }
    } r;
    JoinRequest in = f.request(makePages(f.src, 4));
    in.names.clear();
    EXPECT_THROW(runJoin(in, r), Failure);
    EXPECT_EQ(r.log, std::vector<std::string>{"started 0"});
    EXPECT_TRUE(f.written().empty());
    EXPECT_TRUE(platform::FolderLock::tryTake(f.dest));
}

// A spread without a planned name fails at that spread.
TEST(JoinRun, ASpreadWithoutANameFails) {
    Fixture f;
    JoinRequest in = f.request(makePages(f.src, 8));
    in.names.resize(1);
    Recorder r;
    const JoinResult result = runJoin(in, r);
    ASSERT_EQ(result.outcome, JoinOutcome::Failed);
    EXPECT_EQ(result.failure->step, FailedStep::Other);
    EXPECT_EQ(result.failure->cause, "no output name for spread 2");
    EXPECT_EQ(f.written(), std::vector<std::string>{"1a.png"});
}

TEST(JoinRun, ReportsEverySpreadInOrder) {
    Fixture f;
    Recorder r;
    EXPECT_EQ(outcomeOf(f.request(makePages(f.src, 8)), r), JoinOutcome::Completed);
    const std::vector<std::string> expected = {
        "started 4",   "spread 0 1a",   "in place 0 1a", "spread 1 1b",   "in place 1 1b",
        "spread 2 2a", "in place 2 2a", "spread 3 2b",   "in place 3 2b",
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(f.written(), (std::vector<std::string>{"1a.png", "1b.png", "2a.png", "2b.png"}));
}

// Pages whose every column has a colour of its own: column x of page p is (10x + 5, 20p, 7).
std::vector<std::string> stripedPages(const std::string& folder, int count, int width) {
    std::vector<std::string> pages;
    for (int p = 0; p < count; ++p) {
        Bitmap page = test::makeBitmap(width, 2, 24);
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                test::setRaw(page, x, y, test::bgr(stripe(p, x)));
        test::writeFile(std::filesystem::path(folder) / test::pageName(p),
                        test::encodeToBytes(writePng, page));
        pages.push_back(test::pageName(p));
    }
    return pages;
}

// Twelve pages in one signature of three sheets, right binding: the innermost sheet (5|8, 7|6)
// moves by the whole creep, the middle one (3|10, 9|4) by half, the outermost not at all.
// Each page loses columns at the fold and gains blank ones at its outer edge.
TEST(JoinRun, CreepMovesThePagesOfInnerSheetsTowardTheFold) {
    Fixture f;
    JoinRequest in = f.request(stripedPages(f.src, 12, 10), 2);
    in.settings.layout = kSaddleLayout;
    in.settings.creep = 4;
    Recorder r;
    ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
    struct Case {
        const char* name;
        int left, right;  // pages, from 0
        int shift;
    };
    for (const Case c :
         {Case{"1a", 0, 11, 0}, Case{"2a", 2, 9, 2}, Case{"3a", 4, 7, 4}, Case{"3b", 6, 5, 4}}) {
        SCOPED_TRACE(c.name);
        const Bitmap s = f.spread(c.name);
        ASSERT_EQ(s.width, 20);
        for (std::int32_t x = 0; x < 10; ++x) {
            const Rgb left = x < c.shift ? kWhite : stripe(c.left, x - c.shift);
            const Rgb right = x + c.shift >= 10 ? kWhite : stripe(c.right, x + c.shift);
            EXPECT_EQ(pixelColor(s, x, 1), left) << x;
            EXPECT_EQ(pixelColor(s, 10 + x, 1), right) << x;
        }
    }
}

// Five pages padded before the last one (right binding, sheets): 1|4, 3|2, B|5, B|B. A blank
// half is white, of the facing page's size; where both halves are blank, of the last page's.
TEST(JoinRun, BlankPagesTakeTheSizeOfThePageTheyFace) {
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Fixture f;
        JoinRequest in = f.request(makePages(f.src, 5), jobs);  // page p is 3 + p wide
        in.settings.pad = Padding::BeforeLast;
        in.names = spreadNames(8);
        Recorder r;
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
        // 2a = B|5: a blank as wide as page 5 (7) on the left.
        const Bitmap a = f.spread("2a");
        ASSERT_EQ(a.width, 7 + 7);
        EXPECT_EQ(pixelColor(a, 0, 0), kWhite);
        const Colour p5 = pageColour(4);
        EXPECT_EQ(pixelColor(a, 7, 0), (Rgb{p5.r, p5.g, p5.b}));
        // 2b = B|B: both as wide as the last page.
        const Bitmap b = f.spread("2b");
        ASSERT_EQ(b.width, 7 + 7);
        EXPECT_EQ(pixelColor(b, 3, 1), kWhite);
        EXPECT_EQ(pixelColor(b, 10, 1), kWhite);
    }
}

TEST(JoinRun, SeveralWritersGiveTheSameFilesInTheSameOrder) {
    Fixture one, three;
    const auto pages = makePages(one.src, 16);
    makePages(three.src, 16);
    Recorder r1, r3;
    ASSERT_EQ(outcomeOf(one.request(pages, 1), r1), JoinOutcome::Completed);
    ASSERT_EQ(outcomeOf(three.request(pages, 3), r3), JoinOutcome::Completed);
    EXPECT_EQ(r3.only("spread"), r1.only("spread"));
    EXPECT_EQ(r3.only("in place"), r1.only("in place"));
    EXPECT_EQ(r3.only("in place").size(), 8u);
    ASSERT_EQ(three.written(), one.written());
    for (const std::string& file : one.written()) {
        EXPECT_EQ(test::readFile(std::filesystem::path(three.dest) / file),
                  test::readFile(std::filesystem::path(one.dest) / file))
            << file;
    }
}

TEST(JoinRun, PagesArePairedByTheBindingWithTheGutterBetween) {
    // Right binding: 1a = P1|P4, 1b = P3|P2, 2a = P5|P8, 2b = P7|P6; left binding mirrored.
    const int right[4][2] = {{0, 3}, {2, 1}, {4, 7}, {6, 5}};
    const int left[4][2] = {{3, 0}, {1, 2}, {7, 4}, {5, 6}};
    for (int binding : {0, 1}) {
        Fixture f;
        JoinRequest in = f.request(makePages(f.src, 8));
        in.settings.binding = binding == 0 ? Binding::Right : Binding::Left;
        in.settings.gutter = 2;
        in.settings.jobs = 2;
        Recorder r;
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
        for (int n = 0; n < 4; ++n) {
            const int L = binding == 0 ? right[n][0] : left[n][0];
            const int R = binding == 0 ? right[n][1] : left[n][1];
            const Bitmap s = f.spread(in.names[n]);
            SCOPED_TRACE(in.names[n] + " binding " + std::to_string(binding));
            EXPECT_EQ(s.width, (3 + L) + 2 + (3 + R));
            EXPECT_EQ(s.height, 2);
            const Colour l = pageColour(L), rc = pageColour(R);
            EXPECT_EQ(pixelColor(s, 0, 1), (Rgb{l.r, l.g, l.b}));
            EXPECT_EQ(pixelColor(s, 3 + L, 0), kWhite);
            EXPECT_EQ(pixelColor(s, 3 + L + 1, 1), kWhite);
            EXPECT_EQ(pixelColor(s, 3 + L + 2, 0), (Rgb{rc.r, rc.g, rc.b}));
            EXPECT_EQ(pixelColor(s, s.width - 1, 1), (Rgb{rc.r, rc.g, rc.b}));
        }
    }
}

TEST(JoinRun, BlackFillOfATransparentPageHoldsForLaterSpreadsOfTheRunOnly) {
    for (int jobs : {1, 3}) {
        Fixture f;
        auto pages = makePages(f.src, 8);
        // The left page of the first spread has an alpha channel; every later page is opaque.
        test::writeFile(std::filesystem::path(f.src) / pages[0],
                        test::solidPng(3, 2, pageColour(0), true));
        JoinRequest in = f.request(pages, jobs);
        in.settings.gutter = 1;
        Recorder r;
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
        EXPECT_EQ(pixelColor(f.spread("1a"), 3, 0), kBlack) << jobs;
        EXPECT_EQ(pixelColor(f.spread("2b"), 3 + 6, 0), kBlack) << jobs;

        // The next run starts with a new LeftImage: white until a transparent page comes.
        in.pages = {pages[4], pages[5], pages[6], pages[7]};
        in.names = {"x1a", "x1b"};
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
        EXPECT_EQ(pixelColor(f.spread("x1a"), 3 + 4, 0), kWhite) << jobs;
    }
}

// With several writers, pages of later spreads are loaded ahead of their turn; what a page does
// to LeftImage and RightImage must still happen at its own spread. Right binding: 1a = P1|P4,
// 1b = P3|P2, 2a = P5|P8, 2b = P7|P6.
TEST(JoinRun, PagesReadAheadAreHandedOverAtTheirOwnSpread) {
    for (int jobs : {1, 3}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Fixture f;
        auto pages = makePages(f.src, 8);
        // Transparent: P4, a right page (whose surface never shows), and P7, the left page of
        // the last spread, which turns only that spread's gutter black.
        for (int p : {3, 6}) {
            test::writeFile(std::filesystem::path(f.src) / pages[p],
                            test::solidPng(3 + p, 2, pageColour(p), true));
        }
        // P6 has no reader's extension: 2b keeps the right page of 2a, P8.
        pages[5] = "p06.gif";
        JoinRequest in = f.request(pages, jobs);
        in.settings.gutter = 1;
        Recorder r;
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);

        EXPECT_EQ(pixelColor(f.spread("1a"), 3, 0), kWhite);
        EXPECT_EQ(pixelColor(f.spread("1b"), 3 + 2, 0), kWhite);
        EXPECT_EQ(pixelColor(f.spread("2a"), 3 + 4, 0), kWhite);
        const Bitmap last = f.spread("2b");
        EXPECT_EQ(pixelColor(last, 3 + 6, 1), kBlack);
        ASSERT_EQ(last.width, (3 + 6) + 1 + (3 + 7));
        const Colour p8 = pageColour(7);
        EXPECT_EQ(pixelColor(last, last.width - 1, 1), (Rgb{p8.r, p8.g, p8.b}));
    }
}

// 16 pages, 8 spreads; something goes wrong with spread 3 ("2b": pages 6 and 5 in right
// binding). The three spreads before it stay, nothing of a later one is left, with one writer
// and with several.
TEST(JoinRun, FailureAtOneSpreadKeepsTheEarlierFilesOnly) {
    enum class Fault { UnreadablePage, ReadOnlyTarget, TargetIsAFolder, BeyondTheBudget };
    struct Case {
        Fault fault;
        FailedStep step;
        const char* subject;  // part of the failure's subject
        Reason reason;
    };
    const Case cases[] = {
        {Fault::UnreadablePage, FailedStep::ReadPage, "p06.png", Reason::BadSignature},
        {Fault::ReadOnlyTarget, FailedStep::WriteFile, "2b.png", Reason::FileWrite},
        {Fault::TargetIsAFolder, FailedStep::PutInPlace, "2b.png", Reason::FileWrite},
        {Fault::BeyondTheBudget, FailedStep::Memory, "", Reason::TooLarge},
    };
    for (const Case& c : cases) {
        for (int jobs : {1, 3}) {
            SCOPED_TRACE(std::string(reasonName(c.reason)) + ", jobs " + std::to_string(jobs));
            Fixture f;
            const auto pages = makePages(f.src, 16, [](int) { return 20; });
            JoinRequest in = f.request(pages, jobs);
            const std::filesystem::path readOnly = std::filesystem::path(f.dest) / "2b.png";
            switch (c.fault) {
                case Fault::UnreadablePage:
                    test::writeFile(std::filesystem::path(f.src) / pages[5], {'n', 'o', 'p', 'e'});
                    break;
                case Fault::ReadOnlyTarget:
                    test::writeFile(readOnly, {'o', 'l', 'd'});
                    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
                    break;
                case Fault::TargetIsAFolder:
                    // Large pages: the later spreads are done before this one fails.
                    for (int p : {5, 6}) {
                        test::writeFile(std::filesystem::path(f.src) / pages[p],
                                        test::solidPng(600, 600, pageColour(p)));
                    }
                    std::filesystem::create_directory(readOnly);
                    break;
                case Fault::BeyondTheBudget:
                    // A few small spreads fit at once; spread 3's large pages never do.
                    for (int p : {5, 6}) {
                        test::writeFile(std::filesystem::path(f.src) / pages[p],
                                        test::solidPng(600, 600, pageColour(p)));
                    }
                    in.settings.memory = 1'000'000;
                    break;
            }
            Recorder r;
            const JoinResult result = runJoin(in, r);
            EXPECT_EQ(result.outcome, JoinOutcome::Failed);

            std::vector<std::string> expected = {"1a.png", "1b.png", "2a.png"};
            if (c.fault == Fault::ReadOnlyTarget) {
                EXPECT_EQ(test::readFile(readOnly), (test::Bytes{'o', 'l', 'd'}));
            }
            if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::TargetIsAFolder) {
                expected.push_back("2b.png");
            }
            EXPECT_EQ(f.written(), expected);
            EXPECT_EQ(r.only("in place").size(), 3u);

            ASSERT_TRUE(result.failure);
            const SpreadFailure& failed = *result.failure;
            EXPECT_EQ(failed.spread, "2b");
            EXPECT_EQ(failed.step, c.step);
            EXPECT_NE(failed.subject.find(c.subject), std::string::npos) << failed.subject;
            EXPECT_EQ(failed.reason, c.reason) << failed.cause;
        }
    }
}

// What would write outside the destination folder, or lose pixels, is refused before any page
// is read: nothing is told, nothing written, the folder is not held.
TEST(JoinRun, RequestsThatWouldWriteElsewhereOrLosePixelsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(JoinRequest&)> change;
        Refusal refusal;
        std::int64_t value = 0;
    };
    const Case cases[] = {
        {"no source folder text", [](JoinRequest& in) { in.sourceFolder.clear(); },
         Refusal::SourceInvalid},
        {"no destination folder text", [](JoinRequest& in) { in.destFolder.clear(); },
         Refusal::DestInvalid},
        {"a control character in the destination",
         [](JoinRequest& in) { in.destFolder += "/new\x01"; }, Refusal::DestInvalid},
        {"a prefix with a separator", [](JoinRequest& in) { in.settings.prefix = "x/"; },
         Refusal::PrefixNotName},
        {"a prefix up and out", [](JoinRequest& in) { in.settings.prefix = "../../z"; },
         Refusal::PrefixNotName},
        {"a prefix with a NUL",
         [](JoinRequest& in) { in.settings.prefix = std::string("a\0b", 3); },
         Refusal::PrefixNotName},
        {"a planned name with a separator", [](JoinRequest& in) { in.names[1] = "s/9"; },
         Refusal::PrefixNotName},
        {"a negative gutter", [](JoinRequest& in) { in.settings.gutter = -1; },
         Refusal::NegativeGutter, -1},
        {"a gutter that swallows the pages", [](JoinRequest& in) { in.settings.gutter = -150; },
         Refusal::NegativeGutter, -150},
        // The inner sheet's pages (p03 to p06, 5 to 8 wide) move by the whole creep.
        {"a creep as wide as the narrowest moved page",
         [](JoinRequest& in) {
             in.settings.layout = kSaddleLayout;
             in.settings.creep = 5;
         },
         Refusal::CreepTooWide, 4},
        {"a creep far wider",
         [](JoinRequest& in) {
             in.settings.layout = kSaddleLayout;
             in.settings.creep = 10000;
         },
         Refusal::CreepTooWide, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        JoinRequest in = f.request(makePages(f.src, 8));  // page p is 3 + p wide
        c.change(in);
        Recorder r;
        const JoinResult result = runJoin(in, r);
        EXPECT_EQ(result.outcome, JoinOutcome::Refused);
        ASSERT_TRUE(result.refusal);
        EXPECT_EQ(result.refusal->what, c.refusal);
        EXPECT_EQ(result.refusal->value, c.value);
        EXPECT_TRUE(r.log.empty());
        EXPECT_TRUE(f.written().empty());
        EXPECT_TRUE(platform::FolderLock::tryTake(f.dest));
    }
}

// A creep that moves a page by more than a twentieth of its width is made, with a word naming
// the page it moves most for its width; one within that is made in silence.
TEST(JoinRun, AWideCreepIsMadeWithAWord) {
    struct Case {
        std::int32_t creep;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {5, {}},
        {6, {"wide creep p03.png 6/102"}},  // the inner sheet's narrowest page
        {101, {"wide creep p03.png 101/102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creep);
        Fixture f;
        JoinRequest in = f.request(makePages(f.src, 8, [](int p) { return 100 + p; }));
        in.settings.layout = kSaddleLayout;
        in.settings.creep = c.creep;
        Recorder r;
        ASSERT_EQ(outcomeOf(in, r), JoinOutcome::Completed);
        EXPECT_EQ(r.only("wide"), c.said);
        if (!c.said.empty()) EXPECT_EQ(r.log[1], "started 4");  // said before the start
    }
}

// Files of the pattern of a run's unfinished files that no run of ours can have left stay,
// and the run names them before it starts; an unfinished file of ours goes.
TEST(JoinRun, LookAlikeLeftoversStayAndAreNamed) {
    Fixture f;
    const std::filesystem::path dest(f.dest);
    const std::string ours = ".1a.png.0000000000000001.folivane-part";
    const std::string linked = ".1b.png.0000000000000002.folivane-part";
    const std::string readOnly = ".2a.png.0000000000000003.folivane-part";
    test::writeFile(dest / ours, {'x'});
    test::writeFile(std::filesystem::path(f.dir.path()) / "kept", {'k'});
    std::filesystem::create_hard_link(std::filesystem::path(f.dir.path()) / "kept", dest / linked);
    test::writeFile(dest / readOnly, {'r'});
    std::filesystem::permissions(dest / readOnly, std::filesystem::perms::owner_read);
    Recorder r;
    ASSERT_EQ(outcomeOf(f.request(makePages(f.src, 4)), r), JoinOutcome::Completed);
    EXPECT_EQ(r.log.front(), "kept " + linked + " " + readOnly);
    EXPECT_EQ(r.log[1], "started 2");
    EXPECT_EQ(f.written(), (std::vector<std::string>{linked, readOnly, "1a.png", "1b.png"}));
}

// A run whose budget holds one spread at a time makes the same files as one without a budget,
// with several jobs too: a spread waits for memory rather than taking it.
TEST(JoinRun, ATightBudgetMakesTheSameFiles) {
    for (const std::size_t jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        Fixture f;
        const auto pages = makePages(f.src, 12, [](int p) { return 200 + 10 * p; });
        Recorder free;
        ASSERT_EQ(outcomeOf(f.request(pages, jobs), free), JoinOutcome::Completed);
        const std::string unbounded = f.dir.sub("unbounded");
        for (const std::string& name : f.written())
            std::filesystem::rename(std::filesystem::path(f.dest) / name,
                                    std::filesystem::path(unbounded) / name);
        JoinRequest in = f.request(pages, jobs);
        in.settings.memory = 400'000;  // two pages of 128 KiB windows and a spread, not two
        Recorder tight;
        ASSERT_EQ(outcomeOf(in, tight), JoinOutcome::Completed);
        for (const char* event : {"started", "spread", "in place"})
            EXPECT_EQ(tight.only(event), free.only(event)) << event;
        const auto files = test::listDir(unbounded);
        ASSERT_EQ(f.written(), files);
        for (const std::string& name : files)
            EXPECT_EQ(test::readFile(std::filesystem::path(f.dest) / name),
                      test::readFile(std::filesystem::path(unbounded) / name));
    }
}

// A stop reaches the page being decoded (a small file of a large progressive page, seconds of
// decoding): the decoder gives up at its next question instead of finishing the page, and the
// run never gets to the spread's other page, which would fail it. With one job the decoder
// asks the front end itself, as often as it decodes a row of blocks; with several, the calling
// thread asks while it waits for the page and tells the readers.
TEST(JoinRun, AStopReachesThePageBeingDecoded) {
    for (const std::size_t jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        Fixture f;
        std::vector<std::string> pages = makePages(f.src, 4);
        std::filesystem::remove(std::filesystem::path(f.src) / pages[0]);
        pages[0] = "p01.jpg";
        test::writeFile(std::filesystem::path(f.src) / pages[0],
                        test::jpegBomb(6000, 6000, 1, true));
        test::writeFile(std::filesystem::path(f.src) / pages[3], {'n', 'o', 'p', 'e'});
        Recorder r;
        int asked = 0;
        r.stop = [&] { return ++asked > 20; };
        const JoinResult result = runJoin(f.request(pages, jobs), r);
        EXPECT_EQ(result.outcome, JoinOutcome::Interrupted);
        EXPECT_EQ(r.only("in place").size(), 0u);
        EXPECT_TRUE(f.written().empty());
        EXPECT_EQ(asked, 21);  // not asked again once it said stop
    }
}

// A booklet's page larger than the whole budget fails its spread with the sizes as the cause;
// the booklet is not left behind.
TEST(JoinRun, ABookletPageBeyondTheBudgetFails) {
    Fixture f;
    JoinRequest in = f.request(makePages(f.src, 8));
    in.settings.format = formatByWord("pdf");
    in.settings.dpi = 10;       // pages two pixels high
    in.settings.memory = 1000;  // less than any page's read
    Recorder r;
    const JoinResult result = runJoin(in, r);
    ASSERT_EQ(result.outcome, JoinOutcome::Failed);
    EXPECT_EQ(result.failure->spread, "1a");
    EXPECT_EQ(result.failure->step, FailedStep::Memory);
    EXPECT_EQ(result.failure->reason, Reason::TooLarge);
    EXPECT_EQ(result.failure->cause.rfind("page p01.png needs 0.", 0), 0u) << result.failure->cause;
    EXPECT_NE(result.failure->cause.find("more than the run's memory budget of 0.1 MB"),
              std::string::npos)
        << result.failure->cause;
    EXPECT_TRUE(test::listDir(f.dest).empty());
}

// A stop that comes while a booklet's page is read ends the run as stopped, not failed, and
// leaves no booklet.
TEST(JoinRun, AStopWhileABookletPageIsReadEndsTheRun) {
    Fixture f;
    JoinRequest in = f.request(makePages(f.src, 8));
    in.settings.format = formatByWord("pdf");
    in.settings.dpi = 10;  // pages two pixels high
    Recorder r;
    int asked = 0;
    r.stop = [&] { return ++asked > 1; };  // the run's first question, then the page's
    const JoinResult result = runJoin(in, r);
    EXPECT_EQ(result.outcome, JoinOutcome::Interrupted);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(r.only("in place").empty());  // stopped at the first page, not after its spread
    EXPECT_TRUE(test::listDir(f.dest).empty());
}

TEST(JoinRun, StopKeepsTheSpreadsPutInPlaceBeforeIt) {
    for (int jobs : {1, 3}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Fixture f;
        Recorder r;
        r.stop = [&r] { return r.only("in place").size() >= 2; };
        const JoinResult result = runJoin(f.request(makePages(f.src, 16), jobs), r);
        EXPECT_EQ(result.outcome, JoinOutcome::Interrupted);
        const auto files = f.written();
        // A prefix of the plan, in order, with no temporary file beside it.
        const auto names = spreadNames(16);
        ASSERT_GE(files.size(), 2u);
        ASSERT_LT(files.size(), names.size());
        for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(files[k], names[k] + ".png");
        EXPECT_EQ(r.only("in place").size(), files.size());
        if (jobs == 1) EXPECT_EQ(files.size(), 2u);
        EXPECT_FALSE(result.failure);
    }
}

}  // namespace
}  // namespace fv
