// The output name plan and ZeroUme.
#include "pages/name_plan.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/failure.h"

namespace fv {
namespace {

TEST(ZeroUme, PadsButNeverCuts) {
    struct Case {
        std::int32_t moto, keta;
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
        EXPECT_EQ(ZeroUme(c.moto, c.keta), c.text) << c.moto << " " << c.keta;
}

TEST(ZeroUme, HugeDigitCountStopsPadding) {
    const std::string text = ZeroUme(7, INT32_MAX);
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.back(), '7');
    EXPECT_EQ(text.find_first_not_of('0'), 1023u);
}

NamingOptions naming(bool prefixOn, const char* prefix, bool digitsOn, const char* digits) {
    return NamingOptions{prefixOn, prefix, digitsOn, digits};
}

TEST(PlanNames, Examples) {
    using Names = std::vector<std::string>;
    struct Case {
        std::int32_t pages;
        NamingOptions options;
        Names names;
    };
    const Case cases[] = {
        {8, naming(false, "", false, "0"), {"1a", "1b", "2a", "2b"}},
        {20,
         naming(false, "", false, "0"),
         {"01a", "01b", "02a", "02b", "03a", "03b", "04a", "04b", "05a", "05b"}},
        {8,
         naming(true, "page_", true, "4"),
         {"page_0001a", "page_0001b", "page_0002a", "page_0002b"}},
        {8, naming(true, "", true, ""), {"1a", "1b", "2a", "2b"}},  // both fall back
        {8, naming(false, "page_", true, "0"), {"1a", "1b", "2a", "2b"}},
        {8, naming(true, "  ", false, "7"), {"  1a", "  1b", "  2a", "  2b"}},
        {8, naming(false, "", true, "$3"), {"001a", "001b", "002a", "002b"}},
        {6, naming(false, "", false, "0"), {"1a", "1b", "2a"}},
        {5, naming(false, "", false, "0"), {"1a", "1b"}},
        {1, naming(false, "", false, "0"), {}},
        {0, naming(true, "p", true, "3"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(planNames(c.pages, c.options), c.names) << c.pages;
}

TEST(PlanNames, DigitCountComesFromTheSpreadCount) {
    const std::vector<std::string> automatic = planNames(200, NamingOptions{});
    ASSERT_EQ(automatic.size(), 100u);
    EXPECT_EQ(automatic.front(), "001a");
    EXPECT_EQ(automatic.back(), "050b");

    const std::vector<std::string> oneDigit = planNames(40, naming(false, "", true, "1"));
    ASSERT_EQ(oneDigit.size(), 20u);
    EXPECT_EQ(oneDigit[0], "1a");
    EXPECT_EQ(oneDigit[18], "10a");
}

TEST(PlanNames, DigitTextThatIsNotAnIntegerFails) {
    for (const char* text : {"abc", "99999999999", "4 "}) {
        try {
            planNames(8, naming(false, "", true, text));
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), Reason::NotAnInteger);
            EXPECT_EQ(f.message(), std::string("'") + text + "' は整数ではありません");
        }
        // Unticked, the text is not read at all.
        EXPECT_EQ(planNames(2, naming(false, "", false, text)), std::vector<std::string>{"1a"});
    }
}

}  // namespace
}  // namespace fv
