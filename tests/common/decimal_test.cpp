// Plain decimal text of a real number, as the PDF's numbers and the command line's sizes use it.
#include "common/decimal.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

TEST(Decimal, FixedNotationWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {12.5, 6, "12.5"},         {1.0 / 3, 6, "0.333333"},
        {2.0 / 3, 2, "0.67"},      {3, 4, "3"},
        {100, 0, "100"},           {-0.0000001, 6, "0"},  // not "-0"
        {-1.25, 1, "-1.2"},        {1e20, 2, "100000000000000000000"},
        {841.889763, 2, "841.89"}, {0.0001, 2, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(decimalText(c.value, c.decimals), c.text) << c.text;
}

}  // namespace
}  // namespace fv
