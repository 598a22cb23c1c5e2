// The book of a request: the names a face shows before the run, the page each half of a spread
// takes its size from (a blank half's included), what the readers load, and the page headers,
// read once however many checks ask for them.
#include "spreads/book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/failure.h"
#include "test_support/page_files.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

TEST(Book, NamesCoverThePaddedBook) {
    struct Case {
        std::size_t pages;
        Padding pad;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {8, Padding::None, {"1a", "1b", "2a", "2b"}},
        {5, Padding::End, {"1a", "1b", "2a", "2b"}},
        {5, Padding::BeforeLast, {"1a", "1b", "2a", "2b"}},
        {6, Padding::None, {"1a", "1b", "2a"}},  // refused by the run before any name is used
    };
    for (const Case& c : cases) EXPECT_EQ(spreadNamesOf(c.pages, c.pad, {}), c.names) << c.pages;
    EXPECT_EQ(spreadNamesOf(4, Padding::None, {"v_", 3}),
              (std::vector<std::string>{"v_001a", "v_001b"}));
}

TEST(Book, EachHalfTakesItsSizeFromItsPageTheFacingPageOrTheLastPage) {
    JoinRequest request;
    request.pages = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    request.settings.pad = Padding::End;  // sheets, right binding: "1|4 3|2 5|B B|B"
    const Book book(request, "/nowhere");
    struct Case {
        std::size_t k;
        HalfSources from;
        std::vector<std::int32_t> loads;
    };
    const Case cases[] = {
        {0, {0, 3}, {0, 3}},
        {2, {4, 4}, {4}},  // 5|B: the blank half is as large as page 5
        {3, {4, 4}, {4}},  // B|B: both as large as the last page, which alone is read
    };
    ASSERT_EQ(book.spreadCount(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const HalfSources from = book.sizeSources(c.k);
        EXPECT_EQ(from.left, c.from.left);
        EXPECT_EQ(from.right, c.from.right);
        EXPECT_EQ(book.loads(c.k), c.loads);
    }
}

TEST(Book, NamesOnlyThePlannedSpreads) {
    JoinRequest request;
    request.pages = {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png"};
    request.names = {"x", "y", "z"};
    const Book book(request, "/nowhere");
    EXPECT_EQ(book.spreadCount(), 4u);
    EXPECT_EQ(book.namedSpreadCount(), 3u);
    EXPECT_EQ(*book.name(2), "z");
    EXPECT_EQ(book.name(3), nullptr);
}

TEST(Book, HeadersAreReadOnceAndTheirFailuresKept) {
    test::ScratchFolder dir;
    const std::string src = dir.sub("src");
    JoinRequest request;
    request.pages = test::makePages(
        src, 4, [](int p) { return 10 + p; }, 7);
    request.pages.push_back("notes.txt");  // picks no reader
    test::writeFile(std::filesystem::path(src) / request.pages[1], {'n', 'o'});
    const Book book(request, src);

    ASSERT_NE(book.header(0), nullptr);
    EXPECT_EQ(book.header(0)->width, 10);
    EXPECT_EQ(book.header(0)->height, 7);
    // Read once: a page file changed after its header was read does not change the book.
    test::writeFile(std::filesystem::path(src) / request.pages[0], test::solidPng(99, 99, {}));
    EXPECT_EQ(book.header(0)->width, 10);

    EXPECT_EQ(book.header(1), nullptr);
    EXPECT_THROW(book.headerOrThrow(1), Failure);
    EXPECT_EQ(book.header(4), nullptr);
    EXPECT_EQ(book.headerOrThrow(4), nullptr);

    // Spread 1b holds pages 3 and 2 (sheets, right binding): 2's header cannot be read.
    const auto sizes = book.halfSizes(0);
    ASSERT_TRUE(sizes.has_value());
    EXPECT_EQ(sizes->first.width, 10);
    EXPECT_EQ(sizes->second.width, 13);
    EXPECT_FALSE(book.halfSizes(1).has_value());
}

}  // namespace
}  // namespace fv
