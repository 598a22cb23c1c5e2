// Integer conversion and decimal text.
#include "common/integer.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace fv {
namespace {

// Checks conversion from text to a 32-bit integer with one table of accepted texts and one of
// refused texts, then a few conversions back to text. Hexadecimal input may use all 32 bits and
// wraps to negative, so $FFFFFFFF gives -1, while decimal input must fit the signed range.
TEST(StrToInt, AcceptedTexts) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"5", 5},
        {" 5", 5},
        {"   -17", -17},
        {"+42", 42},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X7fffffff", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"0x00000000FF", 255},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(StrToInt, RefusedTextsNameTheWholeText) {
    const char* cases[] = {
        "",   " ",    "5 ",  "+-5", "-+5",        "--5", "2147483648", "-2147483649", "99999999999",
        "$",  "x",    "0x",  "0x ", "$100000000", "1.0", "1e3",        "12a",         "\t5",
        "５", "0x-5", "- 5",
    };
    for (const char* text : cases) {
        try {
            StrToInt(text);
            // Reached only when the conversion returns. Without it a wrongly accepted text would
            // pass, because the checks sit in the handler.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), Reason::NotAnInteger);
            // The message quotes the input unchanged, so "5 " keeps its trailing blank.
            EXPECT_EQ(f.message(), std::string("'") + text + "' は整数ではありません");
        }
    }
}

TEST(IntToStr, PlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(120), "120");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

}  // namespace
}  // namespace fv
