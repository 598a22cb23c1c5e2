// The output name plan and zeroPadded.
#include "pages/name_plan.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace fv {
namespace {

TEST(ZeroPadded, PadsButNeverCuts) {
    struct Case {
        std::int32_t number, digits;
        std::string text;
    };
    const Case cases[] = {
        {12, 1, "12"},
        {3, 3, "003"},
        {5, 0, "5"},
        {5, -3, "5"},
        {0, 2, "00"},
        {10, 2, "10"},
        {-5, 4, "00-5"},  // zeros before the sign, by length
        {INT32_MAX, 1, "2147483647"},
        {INT32_MIN, 12, "0-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zeroPadded(c.number, c.digits), c.text) << c.number << " " << c.digits;
}

TEST(ZeroPadded, HugeDigitCountStopsPadding) {
    const std::string text = zeroPadded(7, INT32_MAX);
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.back(), '7');
    EXPECT_EQ(text.find_first_not_of('0'), 1023u);
}

Naming naming(const char* prefix, std::optional<std::int32_t> digits = std::nullopt) {
    return Naming{prefix, digits};
}

TEST(PlanNames, Examples) {
    using Names = std::vector<std::string>;
    struct Case {
        std::int32_t pages;
        Naming naming;
        Names names;
    };
    const Case cases[] = {
        {8, naming(""), {"1a", "1b", "2a", "2b"}},
        {20, naming(""), {"01a", "01b", "02a", "02b", "03a", "03b", "04a", "04b", "05a", "05b"}},
        {8, naming("page_", 4), {"page_0001a", "page_0001b", "page_0002a", "page_0002b"}},
        {8, naming("", 0), {"1a", "1b", "2a", "2b"}},
        {8, naming("  "), {"  1a", "  1b", "  2a", "  2b"}},
        {8, naming("", 3), {"001a", "001b", "002a", "002b"}},
        {6, naming(""), {"1a", "1b", "2a"}},
        {5, naming(""), {"1a", "1b"}},
        {1, naming(""), {}},
        {0, naming("p", 3), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(planNames(c.pages, c.naming), c.names) << c.pages;
}

TEST(PlanNames, DigitCountComesFromTheSpreadCount) {
    const std::vector<std::string> automatic = planNames(200, Naming{});
    ASSERT_EQ(automatic.size(), 100u);
    EXPECT_EQ(automatic.front(), "001a");
    EXPECT_EQ(automatic.back(), "050b");

    const std::vector<std::string> oneDigit = planNames(40, naming("", 1));
    ASSERT_EQ(oneDigit.size(), 20u);
    EXPECT_EQ(oneDigit[0], "1a");
    EXPECT_EQ(oneDigit[18], "10a");
}

}  // namespace
}  // namespace fv
