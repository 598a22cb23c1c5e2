// The rules of printing a booklet: the passes and their order, checked by printing them on a
// simulated printer and folding the stack it leaves; the job's options; the paper check; the
// booklet PDF's pages; what a job's state means.
#include "spreads/print_plan.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "spreads/imposition.h"

namespace fv {
namespace {

// A sheet as it lies: the PDF page printed on the face looking up and on the face looking down
// (0: blank).
struct Sheet {
    std::int32_t up = 0;
    std::int32_t down = 0;
};
using Stack = std::deque<Sheet>;  // top sheet first

// A printer that feeds the tray's top sheet first and prints the face the stack shows it: a
// face-down printer the face lying down in its tray, which it lays on its stack printed side
// down; a face-up printer the face lying up, laid printed side up.
void printPass(const PrintPass& pass, Stacking stacking, Stack& tray, Stack& out) {
    for (const std::int32_t page : pass.pages) {
        ASSERT_FALSE(tray.empty()) << "the tray ran out at page " << page;
        Sheet sheet = tray.front();
        tray.pop_front();
        std::int32_t& face = stacking == Stacking::FaceDown ? sheet.down : sheet.up;
        ASSERT_EQ(face, 0) << "page " << page << " printed over page " << face;
        face = page;
        out.push_front(sheet);
    }
}

// "Turn the printed stack over on its short edge": the bottom sheet comes on top, every sheet
// shows its other face.
Stack turnedOver(const Stack& stack) {
    Stack turned;
    for (const Sheet& sheet : stack) turned.push_front(Sheet{sheet.down, sheet.up});
    return turned;
}

// The pages of the book, counted from 0, as a reader meets them in the stack folded into
// signatures of `perSignature` sheets: the stack is read from its end whose outer face shows
// PDF page 1, every sheet's two halves split between the front and the back of its signature.
std::vector<std::int32_t> readFolded(const Stack& stack, const Imposition& book, Binding binding,
                                     std::size_t perSignature) {
    std::vector<Sheet> sheets;  // in reading order, `up` the outside and `down` the inside
    if (!stack.empty() && stack.front().up == 1) {
        for (const Sheet& s : stack) sheets.push_back({s.up, s.down});
    } else if (!stack.empty() && stack.back().down == 1) {
        for (auto s = stack.rbegin(); s != stack.rend(); ++s) sheets.push_back({s->down, s->up});
    } else {
        return {};  // page 1 lies inside the stack
    }
    // The half of a spread that comes first in the book: the outside of a right-bound sheet
    // opens on its left half, the inside on its right half; left binding the other way round.
    const auto halves = [&](std::int32_t pdfPage, bool outside) {
        const SpreadPages p = book.spread(static_cast<std::size_t>(pdfPage - 1));
        const bool leftFirst = (binding == Binding::Right) == outside;
        return leftFirst ? std::pair{p.left, p.right} : std::pair{p.right, p.left};
    };
    std::vector<std::int32_t> pages;
    for (std::size_t first = 0; first < sheets.size(); first += perSignature) {
        const std::size_t end = std::min(sheets.size(), first + perSignature);
        std::vector<std::int32_t> back;
        for (std::size_t k = first; k < end; ++k) {
            const auto [outFront, outBack] = halves(sheets[k].up, true);
            const auto [inFront, inBack] = halves(sheets[k].down, false);
            pages.push_back(outFront);
            pages.push_back(inFront);
            back.push_back(outBack);
            back.push_back(inBack);
        }
        pages.insert(pages.end(), back.rbegin(), back.rend());
    }
    return pages;
}

TEST(PrintPlan, ManualDuplexStacksReadTheBookletInOrder) {
    for (const Stacking stacking : {Stacking::FaceDown, Stacking::FaceUp})
        for (const Binding binding : {Binding::Right, Binding::Left})
            for (const std::size_t sheets : {1u, 2u, 3u, 5u})
                for (const std::int32_t perSignature : {1, 0}) {
                    SCOPED_TRACE(testing::Message()
                                 << (stacking == Stacking::FaceDown ? "face down" : "face up")
                                 << ", " << (binding == Binding::Right ? "right" : "left") << ", "
                                 << sheets << " sheets, layout " << perSignature);
                    const std::size_t bookPages = sheets * 4;
                    const Imposition book(bookPages, binding, Layout{perSignature});
                    const auto pdfPages = static_cast<std::int32_t>(book.spreadCount());
                    const std::vector<PrintPass> passes =
                        printPasses(pdfPages, Duplex::Manual, stacking);
                    ASSERT_EQ(passes.size(), 2u);
                    EXPECT_EQ(passes[0].sides, PassSides::SideA);
                    EXPECT_EQ(passes[1].sides, PassSides::SideB);

                    Stack tray(sheets), out;
                    printPass(passes[0], stacking, tray, out);
                    tray = turnedOver(out);
                    out.clear();
                    printPass(passes[1], stacking, tray, out);
                    ASSERT_TRUE(tray.empty());

                    std::vector<std::int32_t> expected(bookPages);
                    for (std::size_t k = 0; k < bookPages; ++k)
                        expected[k] = static_cast<std::int32_t>(k);
                    EXPECT_EQ(
                        readFolded(
                            out, book, binding,
                            perSignature == 0 ? sheets : static_cast<std::size_t>(perSignature)),
                        expected);
                }
}

TEST(PrintPlan, PassesOfEachKind) {
    struct Case {
        Duplex duplex;
        Stacking stacking;
        std::vector<std::vector<std::int32_t>> pages;
    };
    const Case cases[] = {
        {Duplex::Automatic, Stacking::FaceDown, {{1, 2, 3, 4, 5, 6}}},
        {Duplex::Automatic, Stacking::FaceUp, {{1, 2, 3, 4, 5, 6}}},
        {Duplex::Manual, Stacking::FaceDown, {{5, 3, 1}, {6, 4, 2}}},
        {Duplex::Manual, Stacking::FaceUp, {{1, 3, 5}, {2, 4, 6}}},
    };
    for (const Case& c : cases) {
        const std::vector<PrintPass> passes = printPasses(6, c.duplex, c.stacking);
        ASSERT_EQ(passes.size(), c.pages.size());
        for (std::size_t k = 0; k < passes.size(); ++k) EXPECT_EQ(passes[k].pages, c.pages[k]);
    }
}

TEST(PrintPlan, JobOptionsOfEachPass) {
    const JobSettings settings{"iso_a4_210x297mm", 3};
    const std::vector<PrintOption> common = {
        {"print-scaling", "none"},
        {"fit-to-page", "false"},
        {"media", "iso_a4_210x297mm"},
        {"copies", "3"},
        {"multiple-document-handling", "separate-documents-collated-copies"},
    };
    const auto with = [&](std::vector<PrintOption> first, std::vector<PrintOption> last) {
        first.insert(first.end(), common.begin(), common.end());
        first.insert(first.end(), last.begin(), last.end());
        return first;
    };
    const std::vector<PrintPass> automatic = printPasses(4, Duplex::Automatic, Stacking::FaceDown);
    const std::vector<PrintPass> down = printPasses(6, Duplex::Manual, Stacking::FaceDown);
    const std::vector<PrintPass> up = printPasses(6, Duplex::Manual, Stacking::FaceUp);
    EXPECT_EQ(jobOptions(settings, automatic[0]), with({{"sides", "two-sided-short-edge"}}, {}));
    EXPECT_EQ(
        jobOptions(settings, down[0]),
        with({{"sides", "one-sided"}}, {{"page-ranges", "1,3,5"}, {"outputorder", "reverse"}}));
    EXPECT_EQ(
        jobOptions(settings, down[1]),
        with({{"sides", "one-sided"}}, {{"page-ranges", "2,4,6"}, {"outputorder", "reverse"}}));
    EXPECT_EQ(
        jobOptions(settings, up[1]),
        with({{"sides", "one-sided"}}, {{"page-ranges", "2,4,6"}, {"outputorder", "normal"}}));
}

TEST(PrintPlan, PaperCheckAgainstListedSizes) {
    const std::vector<Medium> listed = {
        {"custom_min_25.4x25.4mm", 25400, 25400}, {"na_letter_8.5x11in_borderless", 215900, 279400},
        {"na_letter_8.5x11in", 215900, 279400},   {"iso_a3_297x420mm_borderless", 297000, 420000},
        {"iso_a4_210x297mm", 210000, 297000},     {"iso_a5_148x210mm", 148000, 210000},
    };
    struct Case {
        std::int64_t width, height;
        const char* medium;  // nullptr: none
    };
    const Case cases[] = {
        {210000, 297000, "iso_a4_210x297mm"},
        {297000, 210000, "iso_a4_210x297mm"},         // a landscape page on portrait paper
        {296999 + 1000, 209001, "iso_a4_210x297mm"},  // a spread's pixels, within a millimetre
        {297000, 211001, nullptr},
        {279400, 215900, "na_letter_8.5x11in"},
        {257000, 364000, nullptr},                        // B4
        {25400, 25400, nullptr},                          // a custom range is no size
        {420000, 297000, "iso_a3_297x420mm_borderless"},  // listed borderless only
    };
    for (const Case& c : cases) {
        const Medium* found = mediumFor(c.width, c.height, listed);
        if (c.medium == nullptr)
            EXPECT_EQ(found, nullptr) << c.width << "x" << c.height;
        else
            EXPECT_EQ(found ? found->name : "(none)", c.medium) << c.width << "x" << c.height;
    }
}

TEST(PrintPlan, CustomSizeRangesAreNoPapers) {
    EXPECT_TRUE(isSizeRange({"custom_min_25.4x25.4mm", 25400, 25400}));
    EXPECT_TRUE(isSizeRange({"custom_max_330.2x1219.2mm", 330200, 1219200}));
    EXPECT_FALSE(isSizeRange({"iso_a4_210x297mm", 210000, 297000}));
}

std::optional<BookletPages> pagesOf(const std::string& text) {
    return bookletPagesOf(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(PrintPlan, BookletPagesOfAPdf) {
    const std::string a4 = "/MediaBox [0 0 841.8898 595.2756]";
    const std::string tree = "2 0 obj\n<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>\n";
    const auto page = [](const std::string& box) {
        return "<< /Type /Page /Parent 2 0 R " + box + "\n/Resources << >> >>\n";
    };
    const std::optional<BookletPages> same = pagesOf(tree + page(a4) + page(a4));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->count, 2);
    EXPECT_EQ(same->width, 297000);
    EXPECT_EQ(same->height, 210000);
    EXPECT_TRUE(same->sameSize);

    const std::optional<BookletPages> units =
        pagesOf(tree + page("/MediaBox [0 0 720 36] /UserUnit 10") +
                page("/MediaBox [0 0 720 360] /UserUnit 10"));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->width, 2540000);
    EXPECT_EQ(units->height, 127000);
    EXPECT_FALSE(units->sameSize);

    for (const std::string& bad : {
             std::string("%PDF-1.7 no page tree"),
             tree + page(a4),                                // a page without its box
             tree + page(a4) + page("/MediaBox [0 0 595]"),  // a box of three numbers
             "<< /Type /Pages /Count -2 >>" + page(a4),
         })
        EXPECT_FALSE(pagesOf(bad)) << bad;
}

TEST(PrintPlan, WhatAJobsStateMeans) {
    struct Case {
        JobState state;
        std::vector<std::string> reasons;
        JobVerdict verdict;
    };
    const Case cases[] = {
        {JobState::Pending, {}, JobVerdict::Waiting},
        {JobState::Pending, {"printer-stopped"}, JobVerdict::Failed},
        {JobState::Processing, {"job-printing"}, JobVerdict::Taken},
        {JobState::Completed, {"job-completed-successfully"}, JobVerdict::Taken},
        {JobState::Held, {"job-hold-until-specified"}, JobVerdict::Failed},
        {JobState::Stopped, {}, JobVerdict::Failed},
        {JobState::Canceled, {}, JobVerdict::Failed},
        {JobState::Aborted, {}, JobVerdict::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeJob(c.state, c.reasons), c.verdict) << static_cast<int>(c.state);
}

}  // namespace
}  // namespace fv
