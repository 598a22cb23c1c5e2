// The booklet's plan from its page files' headers: which spread a paper or PDF's page limits
// refuse and why, fit's one factor, and whether the marks have room.
#include "spreads/booklet_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "test_support/page_files.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

constexpr Paper kA4{210000, 297000};
constexpr Paper kA3{297000, 420000};
// At 127 dpi a millimetre is 5 pixels: B5 (182 x 257 mm) and A5 (148 x 210 mm) pages.
constexpr int kFivePerMm = 127;

struct Pages {
    int width, height, dpi;  // every page's pixels, the resolution
};
constexpr Pages kB5{910, 1285, kFivePerMm};
constexpr Pages kA5{740, 1050, kFivePerMm};

// What the plan gives: a refusal of a spread, or the layout.
struct Planned {
    std::optional<Refusal> refusal;
    const char* spread = "";
    std::int32_t highestDpi = 0;
    double scale = 1;
    bool marks = false;
    std::optional<double> marksLeftOut;  // mm
};

TEST(BookletPlan, RefusalsFitAndMarksFromThePagesHeaders) {
    using P = BookletPaper;
    struct Case {
        const char* what;
        Pages pages;
        std::optional<BookletPaper> paper;
        bool firstUnreadable;  // the first page's file is no image
        Planned want;
    };
    const Case cases[] = {
        {"B5 on A4",
         kB5,
         P{kA4},
         false,
         {.refusal = Refusal::SpreadLargerThanPaper, .spread = "1a"}},
        {"B5 on A4, the first page unreadable",
         kB5,
         P{kA4},
         true,
         {.refusal = Refusal::SpreadLargerThanPaper, .spread = "1b"}},
        {"B5 on A4, fit", kB5, P{kA4, true}, false, {.scale = 297.0 / 364}},
        // With marks, fit leaves the marks' 8 mm around the spread.
        {"B5 on A4, fit, marks",
         kB5,
         P{kA4, true, true},
         false,
         {.scale = (210.0 - 16) / 257, .marks = true}},
        {"B5 on A3, marks", kB5, P{kA3, false, true}, false, {.marks = true}},
        // 296 x 210 mm on 297 x 210 mm: it fits, exactly, with no room for marks.
        {"A5 on A4, marks", kA5, P{kA4, false, true}, false, {.marksLeftOut = 0}},
        {"A5 on a paper too small for marks, fit",
         kA5,
         P{{15000, 15000}, true, true},
         false,
         {.scale = 15.0 / 296, .marksLeftOut = 0}},
        // 6 x 2 pixels at 300 dpi: 1.44 x 0.48 pt; 2 pixels are over 3 pt below 48 dpi.
        {"2 pixels at 300 dpi",
         {3, 2, 300},
         {},
         false,
         {.refusal = Refusal::PdfPageTooSmall, .spread = "1a", .highestDpi = 47}},
        // Any resolution: a user unit that brings the long side within 14,400 units takes the
        // short one below 3.
        {"65535 x 1",
         {65535, 1, 300},
         {},
         false,
         {.refusal = Refusal::PdfPageTooSmall, .spread = "1a"}},
        // 28,800 pt: within the limits with a user unit of 2.
        {"200 pixels at 1 dpi", {200, 200, 1}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScratchFolder dir;
        const std::string src = dir.sub("src");
        JoinRequest request;
        request.pages = test::makePages(
            src, 4, [&c](int) { return c.pages.width; },
            static_cast<std::uint32_t>(c.pages.height));
        if (c.firstUnreadable)
            test::writeFile(std::filesystem::path(src) / request.pages[0], {'n', 'o'});
        request.names = {"1a", "1b"};
        request.destFolder = dir.sub("dest");
        request.settings.format = formatByWord("pdf");
        request.settings.dpi = c.pages.dpi;
        request.settings.paper = c.paper;

        const Book book(request, src);
        const std::variant<BookletPlan, JoinRefusal> planned = planBooklet(book);
        const Planned& want = c.want;
        if (want.refusal) {
            const auto* refused = std::get_if<JoinRefusal>(&planned);
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->what, *want.refusal);
            ASSERT_TRUE(refused->spread);
            EXPECT_EQ(refused->spread->name, want.spread);
            EXPECT_EQ(refused->spread->width, 2 * c.pages.width);
            EXPECT_EQ(refused->spread->height, c.pages.height);
            EXPECT_EQ(refused->spread->dpi, c.pages.dpi);
            EXPECT_EQ(refused->spread->highestDpi, want.highestDpi);
            if (c.paper) {
                // Turned to the landscape spread.
                EXPECT_EQ(refused->spread->paperWidth, c.paper->size.height);
                EXPECT_EQ(refused->spread->paperHeight, c.paper->size.width);
            }
            continue;
        }
        const auto* plan = std::get_if<BookletPlan>(&planned);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->start.path, request.destFolder + "/booklet.pdf");
        EXPECT_EQ(plan->layout.dpi, c.pages.dpi);
        EXPECT_EQ(plan->layout.paper.has_value(), c.paper.has_value());
        EXPECT_NEAR(plan->layout.scale, want.scale, 1e-9);
        EXPECT_EQ(plan->layout.marks, want.marks);
        const bool fit = c.paper && c.paper->fit;
        EXPECT_EQ(plan->start.fitScale.has_value(), fit);
        if (fit) EXPECT_NEAR(*plan->start.fitScale, want.scale, 1e-9);
        ASSERT_EQ(plan->start.marksLeftOut.has_value(), want.marksLeftOut.has_value());
        if (want.marksLeftOut) EXPECT_NEAR(*plan->start.marksLeftOut, *want.marksLeftOut, 1e-6);
    }
}

}  // namespace
}  // namespace fv
