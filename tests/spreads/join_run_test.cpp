// The imposition table and the join run: what the front ends are told and in which order,
// which pages land in which spread, and which files a failed or stopped run leaves behind,
// with one writer and with several.
#include "spreads/join_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/bitmap.h"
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

// A front end that writes down every call, one line each.
struct Recorder {
    std::vector<std::string> log;
    std::function<bool()> stop;
    JoinUi ui() {
        JoinUi ui;
        ui.showMessage = [this](const std::string& t, RunMessage) {
            log.push_back("message " + t);
        };
        ui.setBusyCursor = [this](bool b) { log.push_back(b ? "busy" : "default cursor"); };
        ui.setStatus = [this](int panel, const std::string& t) {
            log.push_back("status " + std::to_string(panel) + " " + t);
        };
        ui.setProgressMax = [this](std::int32_t m) {
            log.push_back("max " + std::to_string(m));
            if (m < 0) throw progressRangeFailure();
        };
        ui.setProgressPosition = [this](std::int32_t p) {
            log.push_back("position " + std::to_string(p));
        };
        ui.stepProgress = [this] { log.push_back("step"); };
        ui.setProgressVisible = [this](bool v) { log.push_back(v ? "show" : "hide"); };
        ui.spreadFailed = [this](const SpreadFailure& f) {
            log.push_back("failed " + f.name + " " + f.cause);
        };
        ui.stopRequested = [this] { return stop && stop(); };
        return ui;
    }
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
    JoinInput input(const std::vector<std::string>& pages, int jobs = 1) const {
        JoinInput in;
        in.pages = pages;
        in.names = spreadNames(static_cast<int>(pages.size()));
        in.sourceFolder = src;
        in.destFolder = dest;
        in.jobs = jobs;
        return in;
    }
    Bitmap spread(const std::string& name) const {
        return readPng(test::readFile(std::filesystem::path(dest) / (name + ".png")));
    }
    std::vector<std::string> written() const { return test::listDir(dest); }
};

const char* const kFailed = "message ファイル出力に失敗しました。";
const char* const kDone = "message 完了しました";

TEST(JoinRun, RefusalsTouchNothingButTheMessage) {
    Fixture f;
    struct Case {
        int pages;
        const char* message;
    };
    const Case cases[] = {
        {0, "message 変換元フォルダにPNGファイルが存在しません"},
        {6, "message 画像ファイルの枚数は4の倍数にしてください"},
        {3, "message 画像ファイルの枚数は4の倍数にしてください"},
    };
    for (const Case& c : cases) {
        Recorder r;
        JoinInput in = f.input(makePages(f.src, c.pages));
        in.gutterEnabled = true;
        in.gutterText = "not checked before the count";
        EXPECT_EQ(runJoin(in, r.ui()), JoinOutcome::Refused);
        EXPECT_EQ(r.log, std::vector<std::string>{c.message}) << c.pages;
    }
    EXPECT_TRUE(f.written().empty());
}

TEST(JoinRun, AFolderAnotherRunWritesIntoIsRefusedWithTheMessageOnly) {
    Fixture f;
    std::optional<platform::FolderLock> other = platform::FolderLock::tryTake(f.dest);
    ASSERT_TRUE(other);
    Recorder r;
    EXPECT_EQ(runJoin(f.input(makePages(f.src, 4)), r.ui()), JoinOutcome::Refused);
    EXPECT_EQ(r.log, std::vector<std::string>{"message 先フォルダは別の結合処理が使用中です"});
    EXPECT_TRUE(f.written().empty());
    other.reset();
    EXPECT_EQ(runJoin(f.input(makePages(f.src, 4)), r.ui()), JoinOutcome::Completed);
}

TEST(JoinRun, GutterTextThatIsNotAnIntegerEscapesBeforeAnythingHappens) {
    Fixture f;
    Recorder r;
    JoinInput in = f.input(makePages(f.src, 4));
    in.gutterEnabled = true;
    in.gutterText = "";
    try {
        runJoin(in, r.ui());
        FAIL() << "no failure";
    } catch (const Failure& e) {
        EXPECT_EQ(e.reason(), Reason::NotAnInteger);
        EXPECT_EQ(e.message(), "'' は整数ではありません");
    }
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(f.written().empty());

    in.gutterEnabled = false;  // the text is read only when the gutter is ticked
    EXPECT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
}

TEST(JoinRun, EmptyNameListIsRefusedByTheProgressBar) {
    Fixture f;
    JoinInput in = f.input(makePages(f.src, 4));
    in.names.clear();
    Recorder r;
    try {
        runJoin(in, r.ui());
        FAIL() << "no failure";
    } catch (const Failure& e) {
        EXPECT_EQ(e.reason(), Reason::OutOfRange);
        EXPECT_EQ(e.message(), "プロパティ TProgressBar が範囲外です");
    }
    EXPECT_EQ(r.log, (std::vector<std::string>{"busy", "position 0", "max -1", "default cursor"}));
    EXPECT_TRUE(f.written().empty());

    // A front end without a progress bar gets the same refusal.
    JoinUi bare;
    EXPECT_THROW(runJoin(in, bare), Failure);
    EXPECT_TRUE(f.written().empty());
}

TEST(JoinRun, ReportsEverySpreadInOrderAndFinishes) {
    Fixture f;
    Recorder r;
    EXPECT_EQ(runJoin(f.input(makePages(f.src, 8)), r.ui()), JoinOutcome::Completed);
    const std::vector<std::string> expected = {
        "busy",
        "position 0",
        "max 3",
        "show",
        "status 0 処理中",
        "status 1 1a",
        "step",
        "status 0 処理中",
        "status 1 1b",
        "step",
        "status 0 処理中",
        "status 1 2a",
        "step",
        "status 0 処理中",
        "status 1 2b",
        "step",
        "hide",
        "status 0 処理完了！",
        "status 1 ",
        "default cursor",
        kDone,
        "hide",
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(f.written(), (std::vector<std::string>{"1a.png", "1b.png", "2a.png", "2b.png"}));
}

TEST(JoinRun, AFormatTextOfNoFormatWritesNothing) {
    Fixture f;
    JoinInput in = f.input(makePages(f.src, 4));
    in.format = "png";  // labels are exact
    Recorder r;
    EXPECT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
    EXPECT_EQ(r.only("step").size(), 2u);
    EXPECT_TRUE(f.written().empty());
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
    JoinInput in = f.input(stripedPages(f.src, 12, 10), 2);
    in.layout = Layout{0};
    in.creep = 4;
    Recorder r;
    ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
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
        JoinInput in = f.input(makePages(f.src, 5), jobs);  // page p is 3 + p wide
        in.pad = Padding::BeforeLast;
        in.names = spreadNames(8);
        Recorder r;
        ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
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
    ASSERT_EQ(runJoin(one.input(pages, 1), r1.ui()), JoinOutcome::Completed);
    ASSERT_EQ(runJoin(three.input(pages, 3), r3.ui()), JoinOutcome::Completed);
    EXPECT_EQ(r3.only("status 1"), r1.only("status 1"));
    EXPECT_EQ(r3.only("step").size(), 8u);
    EXPECT_EQ(r3.log.back(), "hide");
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
        JoinInput in = f.input(makePages(f.src, 8));
        in.bindingIndex = binding;
        in.gutterEnabled = true;
        in.gutterText = "2";
        in.jobs = 2;
        Recorder r;
        ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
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
        JoinInput in = f.input(pages, jobs);
        in.gutterEnabled = true;
        in.gutterText = "1";
        Recorder r;
        ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
        EXPECT_EQ(pixelColor(f.spread("1a"), 3, 0), kBlack) << jobs;
        EXPECT_EQ(pixelColor(f.spread("2b"), 3 + 6, 0), kBlack) << jobs;

        // The next run starts with a new LeftImage: white until a transparent page comes.
        in.pages = {pages[4], pages[5], pages[6], pages[7]};
        in.names = {"x1a", "x1b"};
        ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);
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
        JoinInput in = f.input(pages, jobs);
        in.gutterEnabled = true;
        in.gutterText = "1";
        Recorder r;
        ASSERT_EQ(runJoin(in, r.ui()), JoinOutcome::Completed);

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
    enum class Fault { UnreadablePage, ReadOnlyTarget, TargetIsAFolder, SpreadTooNarrow };
    struct Case {
        Fault fault;
        const char* cause;  // part of the cause the front end is given
    };
    const Case cases[] = {
        {Fault::UnreadablePage, "could not read page p06.png"},
        {Fault::ReadOnlyTarget, "2b.png"},
        {Fault::TargetIsAFolder, "2b.png"},
        {Fault::SpreadTooNarrow, "could not compose"},
    };
    for (const Case& c : cases) {
        for (int jobs : {1, 3}) {
            SCOPED_TRACE(std::string(c.cause) + ", jobs " + std::to_string(jobs));
            Fixture f;
            // Pages 6 and 7 are narrow, so a gutter of -15 leaves spread 3 no width at all.
            const auto pages =
                makePages(f.src, 16, [](int p) { return p == 5 || p == 6 ? 5 : 20; });
            JoinInput in = f.input(pages, jobs);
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
                case Fault::SpreadTooNarrow:
                    in.gutterEnabled = true;
                    in.gutterText = "-15";
                    break;
            }
            Recorder r;
            EXPECT_EQ(runJoin(in, r.ui()), JoinOutcome::Failed);

            std::vector<std::string> expected = {"1a.png", "1b.png", "2a.png"};
            if (c.fault == Fault::ReadOnlyTarget) {
                EXPECT_EQ(test::readFile(readOnly), (test::Bytes{'o', 'l', 'd'}));
            }
            if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::TargetIsAFolder) {
                expected.push_back("2b.png");
            }
            EXPECT_EQ(f.written(), expected);
            EXPECT_EQ(r.only("step").size(), 3u);

            const auto failed = r.only("failed");
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].rfind("failed 2b ", 0), 0u) << failed[0];
            EXPECT_NE(failed[0].find(c.cause), std::string::npos) << failed[0];
            // The failure message comes first, then the finishing steps as after any run.
            const std::vector<std::string> tail(r.log.end() - 8, r.log.end());
            EXPECT_EQ(tail,
                      (std::vector<std::string>{failed[0], kFailed, "hide", "status 0 処理完了！",
                                                "status 1 ", "default cursor", kDone, "hide"}));
        }
    }
}

TEST(JoinRun, StopKeepsTheSpreadsPutInPlaceBeforeIt) {
    for (int jobs : {1, 3}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Fixture f;
        Recorder r;
        r.stop = [&r] { return r.only("step").size() >= 2; };
        EXPECT_EQ(runJoin(f.input(makePages(f.src, 16), jobs), r.ui()), JoinOutcome::Interrupted);
        const auto files = f.written();
        // A prefix of the plan, in order, with no temporary file beside it.
        const auto names = spreadNames(16);
        ASSERT_GE(files.size(), 2u);
        ASSERT_LT(files.size(), names.size());
        for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(files[k], names[k] + ".png");
        EXPECT_EQ(r.only("step").size(), files.size());
        if (jobs == 1) EXPECT_EQ(files.size(), 2u);
        EXPECT_EQ(r.log.back(), "hide");
        EXPECT_TRUE(r.only("failed").empty());
    }
}

}  // namespace
}  // namespace fv
