// The paper table and its arithmetic: the sizes a --paper text names, a paper turned to its
// spread, and the one factor that fits a booklet's spreads with or without the marks' margin.
#include "spreads/paper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fv {
namespace {

TEST(Paper, TextsGiveNamedAndTypedSizes) {
    struct Case {
        const char* text;
        std::optional<Paper> want;
    };
    const Case cases[] = {
        {"A4", Paper{210000, 297000}},
        {"letter", Paper{215900, 279400}},
        {"TABLOID", Paper{279400, 431800}},
        {"b5", Paper{182000, 257000}},  // Japan's B5, not ISO's 176 x 250 mm
        {"210x297mm", Paper{210000, 297000}},
        {"8.5x11in", Paper{215900, 279400}},
        {"8.5X11IN", Paper{215900, 279400}},
        {"0.0001x1in", Paper{3, 25400}},  // 2.54 micrometres, rounded
        {"100.12345x1mm", std::nullopt},  // five decimals say nothing of paper
        {"1234567x1mm", std::nullopt},    // nor do seven digits
        {"A6", std::nullopt},
        {"A4 ", std::nullopt},
        {"210x297", std::nullopt},
        {"210x297cm", std::nullopt},
        {"8.5x11.in", std::nullopt},
        {".5x11in", std::nullopt},
        {"8.x11in", std::nullopt},
        {"8.5x-11in", std::nullopt},
        {"x11in", std::nullopt},
        {"in", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Paper> got = parsePaper(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_EQ(*got, *c.want);
    }
}

TEST(Paper, SidesAreCheckedApartFromTheText) {
    EXPECT_TRUE(paperSidesAllowed(*parsePaper("10x5080mm")));
    EXPECT_FALSE(paperSidesAllowed(*parsePaper("9x297mm")));
    EXPECT_FALSE(paperSidesAllowed(*parsePaper("210x5081mm")));
    for (const NamedPaper& paper : namedPapers()) EXPECT_TRUE(paperSidesAllowed(paper.size));
}

TEST(Paper, NamedPapersAreFoundByNameAndBySizeEitherWayRound) {
    for (const NamedPaper& paper : namedPapers()) {
        SCOPED_TRACE(std::string(paper.name));
        EXPECT_LT(paper.size.width, paper.size.height);  // portrait as named
        EXPECT_EQ(namedPaper(paper.name), &paper);
        EXPECT_EQ(namedPaperOfSize(paper.size), &paper);
        EXPECT_EQ(namedPaperOfSize({paper.size.height, paper.size.width}), &paper);
    }
    EXPECT_EQ(namedPaper("A6"), nullptr);
    EXPECT_EQ(namedPaperOfSize({210000, 296000}), nullptr);
}

TEST(Paper, TurnedToItsSpread) {
    struct Case {
        Paper paper;
        std::int32_t width, height;
        Paper want;
    };
    const Case cases[] = {
        {{210000, 297000}, 300, 200, {297000, 210000}},  // a wide spread: landscape
        {{210000, 297000}, 200, 300, {210000, 297000}},  // a tall one: portrait
        {{297000, 210000}, 200, 200, {210000, 297000}},  // a square one: portrait too
        {{100000, 100000}, 300, 200, {100000, 100000}},  // a square paper as it is
    };
    for (const Case& c : cases) EXPECT_EQ(paperTurnedTo(c.paper, c.width, c.height), c.want);
}

TEST(Paper, FitFactorFitsTheLargestSpreadWithTheMarksWhereTheyHaveRoom) {
    // At 127 dpi a millimetre is 5 pixels: a spread of two B5 pages is 364 x 257 mm, of two A5
    // pages 296 x 210 mm.
    const Paper a4{210000, 297000};
    const Paper small{40000, 15000};
    struct Case {
        const char* what;
        BookletPaper paper;
        std::int32_t width, height;
        double want;
    };
    const Case cases[] = {
        {"B5 spread on A4", {a4}, 1820, 1285, 297.0 / 364},
        {"B5 spread on A4, marks", {a4, true, true}, 1820, 1285, (210.0 - 16) / 257},
        {"A5 spread on A4", {a4}, 1480, 1050, 1},
        {"A5 spread on A4, marks", {a4, true, true}, 1480, 1050, (210.0 - 16) / 210},
        // 16 mm of marks leave no room on a paper 15 mm high: fitted without them.
        {"A5 spread on a small paper, marks", {small, true, true}, 1480, 1050, 15.0 / 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(fitFactor(c.paper, c.width, c.height, 127), c.want, 1e-9);
    }
}

}  // namespace
}  // namespace fv
