// Escaping of what folivane-cli prints: what must not reach a terminal raw, and what stays.
#include "cli/escape.h"

#include <gtest/gtest.h>

namespace fv::cli {
namespace {

TEST(Escaped, ControlsBidiAndBrokenUtf8BecomeEscapesTextStays) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"p01.png", "p01.png"},
        {"ページ１.png", "ページ１.png"},  // UTF-8 stays
        {"a\\b", "a\\\\b"},                // so that escapes can be read back
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x1b[31mred", "\\x1b[31mred"},  // ESC
        {"\x7f", "\\x7f"},                // DEL
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // U+009B, the one-character CSI
        {"abc\xe2\x80\xae"
         "gnp.exe",
         "abc\\xe2\\x80\\xaegnp.exe"},        // U+202E reorders a line
        {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a lone surrogate
        {"\xe3\x81", "\\xe3\\x81"},           // a sequence cut short
    };
    for (const Case& c : cases) EXPECT_EQ(escaped(c.text), c.expected) << c.expected;
}

}  // namespace
}  // namespace fv::cli
