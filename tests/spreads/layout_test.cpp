// The layout table: the words --layout takes (and the near ones it refuses), and which layouts
// nest their sheets. The window's binding list is asserted where it is built (join_bridge_test).
#include "spreads/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fv {
namespace {

TEST(Layout, WordsNameTheirLayouts) {
    struct Case {
        const char* word;
        std::optional<std::int32_t> sheetsPerSignature;
    };
    const Case cases[] = {
        {"sheets", 1},
        {"saddle", kAllSheets},
        {"saddle:1", 1},
        {"saddle:4", 4},
        {"saddle:007", 7},
        {"saddle:2147483647", 2147483647},
        {"saddle:2147483648", std::nullopt},
        {"saddle:0", std::nullopt},
        {"saddle:", std::nullopt},
        {"saddle:-2", std::nullopt},
        {"saddle:2x", std::nullopt},
        {"Saddle", std::nullopt},
        {"sheets:2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::optional<Layout> layout = layoutOfWord(c.word);
        ASSERT_EQ(layout.has_value(), c.sheetsPerSignature.has_value());
        if (layout) EXPECT_EQ(layout->sheetsPerSignature, *c.sheetsPerSignature);
    }
    EXPECT_EQ(layoutWords(), (std::vector<std::string>{"sheets", "saddle", "saddle:N"}));
}

TEST(Layout, OnlyOneSheetPerSignatureNestsNothing) {
    EXPECT_FALSE(nestsSheets(kSheetsLayout));
    EXPECT_FALSE(nestsSheets(*layoutOfWord("saddle:1")));
    EXPECT_TRUE(nestsSheets(kSaddleLayout));
    EXPECT_TRUE(nestsSheets(*layoutOfWord("saddle:2")));
}

}  // namespace
}  // namespace fv
