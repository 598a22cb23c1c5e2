// Imposition: which pages each spread holds for every layout, binding and padding, and how far
// creep moves each sheet's pages.
#include "spreads/imposition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fv {
namespace {

// Each sheet takes four consecutive pages, so page numbers, counted from 0 here, rise by 4 from
// one sheet to the next. Left binding holds the same two pages on each side as right binding, with
// the halves exchanged: sheet 1's front is 4 and 7 for right binding, 7 and 4 for left.
TEST(Imposition, TheSheetTableForBothBindings) {
    struct Case {
        std::int32_t i, j;
        Binding binding;
        std::int32_t left, right;
    };
    const Binding R = Binding::Right, L = Binding::Left;
    // Sheet, side, binding, left page, right page.
    // clang-format off
    const Case cases[] = {
        {0, 0, R, 0, 3}, {0, 1, R, 2, 1}, {1, 0, R, 4, 7}, {1, 1, R, 6, 5},
        {0, 0, L, 3, 0}, {0, 1, L, 1, 2}, {1, 0, L, 7, 4}, {1, 1, L, 5, 6},
        {2, 0, L, 11, 8}, {2, 1, L, 9, 10},
    };
    // clang-format on
    const Imposition right(12, Binding::Right), left(12, Binding::Left);
    for (const Case& c : cases) {
        const Imposition& book = c.binding == Binding::Right ? right : left;
        // Spreads are numbered front then back, sheet by sheet: sheet 1, side 1 is spread 3, which
        // for right binding holds pages 6 and 5.
        const SpreadPages p = book.spread(static_cast<std::size_t>(2 * c.i + c.j));
        EXPECT_EQ(p.left, c.left) << c.i << "/" << c.j;
        EXPECT_EQ(p.right, c.right) << c.i << "/" << c.j;
    }
}

// The spreads of a book as "L|R L|R ...", pages counted from 1, B for a blank half.
std::string spreadsOf(const Imposition& book) {
    std::string out;
    for (std::size_t k = 0; k < book.spreadCount(); ++k) {
        const SpreadPages p = book.spread(k);
        // The blank marker has to be tested before the 1 is added, or a blank half would print as
        // a number.
        const auto page = [](std::int32_t i) {
            return i == kBlankPage ? std::string("B") : std::to_string(i + 1);
        };
        out += (k ? " " : "") + page(p.left) + "|" + page(p.right);
    }
    return out;
}

// Pages nest within a signature and the pattern starts again in the next one. With two sheets per
// signature, 12 pages give a full signature of pages 1 to 8, then a shorter one of 9 to 12, whose
// only sheet reads 12|9 10|11 in left binding.
TEST(Imposition, EveryLayoutBindingAndPadding) {
    const Layout sheets = kSheetsLayout, saddle = kSaddleLayout, two = *layoutOfWord("saddle:2"),
                 three = *layoutOfWord("saddle:3");
    const Binding R = Binding::Right, L = Binding::Left;
    struct Case {
        std::size_t pages;
        Layout layout;
        Binding binding;
        Padding pad;
        const char* spreads;  // 1a 1b 2a 2b ...
    };
    const Case cases[] = {
        {8, saddle, L, Padding::None, "8|1 2|7 6|3 4|5"},
        {8, saddle, R, Padding::None, "1|8 7|2 3|6 5|4"},
        {4, saddle, R, Padding::None, "1|4 3|2"},  // one sheet: the sheet layout itself
        {4, saddle, L, Padding::None, "4|1 2|3"},
        {8, sheets, R, Padding::None, "1|4 3|2 5|8 7|6"},
        {12, two, L, Padding::None, "8|1 2|7 6|3 4|5 12|9 10|11"},
        {16, three, R, Padding::None, "1|12 11|2 3|10 9|4 5|8 7|6 13|16 15|14"},
        {20, two, L, Padding::None, "8|1 2|7 6|3 4|5 16|9 10|15 14|11 12|13 20|17 18|19"},
        {20, saddle, R, Padding::None, "1|20 19|2 3|18 17|4 5|16 15|6 7|14 13|8 9|12 11|10"},
        {20, sheets, L, Padding::None, "4|1 2|3 8|5 6|7 12|9 10|11 16|13 14|15 20|17 18|19"},
        {6, saddle, R, Padding::End, "1|B B|2 3|6 5|4"},
        {6, saddle, R, Padding::BeforeLast, "1|6 B|2 3|B 5|4"},
        {5, sheets, R, Padding::BeforeLast, "1|4 3|2 B|5 B|B"},
        {5, sheets, L, Padding::End, "4|1 2|3 B|5 B|B"},
        {13, two, L, Padding::End, "8|1 2|7 6|3 4|5 B|9 10|B B|11 12|13"},
        {8, saddle, R, Padding::End, "1|8 7|2 3|6 5|4"},  // nothing to pad
        {6, saddle, R, Padding::None, "1|4 3|2"},         // refused by the run; never padded
    };
    for (const Case& c : cases) {
        // The unpadded page count goes in, and the blanks come from the padding mode. Five pages
        // padded before the last become eight places with page 5 in the eighth, so the second
        // sheet reads B|5 B|B.
        const Imposition book(c.pages, c.binding, c.layout, c.pad);
        EXPECT_EQ(spreadsOf(book), c.spreads)
            << c.pages << " pages, layout " << c.layout.sheetsPerSignature << ", pad "
            << static_cast<int>(c.pad);
    }
}

// The shift grows in even steps that reach the full creep at the innermost sheet. Four sheets with
// a creep of 6 have three steps of 2, giving 0, 2, 4, 6.
TEST(Imposition, CreepGrowsFromTheOutermostSheetToTheInnermostOfEachSignature) {
    const Layout saddle = kSaddleLayout, two = *layoutOfWord("saddle:2");
    struct Case {
        std::size_t pages;
        Layout layout;
        std::int32_t creep;
        std::vector<std::int32_t> perSheet;
    };
    const Case cases[] = {
        {16, saddle, 6, {0, 2, 4, 6}},
        {16, saddle, 5, {0, 2, 3, 5}},  // 5/3 and 10/3 rounded
        {16, two, 5, {0, 5, 0, 5}},
        {12, two, 5, {0, 5, 0}},  // a last signature of one sheet does not move
        {4, saddle, 9, {0}},
    };
    for (const Case& c : cases) {
        const Imposition book(c.pages, Binding::Right, c.layout, Padding::None, c.creep);
        // Two consecutive spreads are the sides of one sheet and must move alike, so spreads 2 and
        // 3 are both checked against sheet 1's shift.
        for (std::size_t k = 0; k < book.spreadCount(); ++k)
            EXPECT_EQ(book.spread(k).creep, c.perSheet[k / 2]) << c.pages << " spread " << k;
    }
}

}  // namespace
}  // namespace fv
