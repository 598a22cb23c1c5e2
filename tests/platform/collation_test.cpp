// The collation of page names: letter case ignored, digits as characters, width and kana type
// kept, the locale taken from the environment in POSIX precedence.
#include "platform/collation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/scratch_folder.h"

namespace fv::platform {
namespace {

using test::ScopedEnv;

int sign(int v) {
    return (v > 0) - (v < 0);
}

// kDiffers: the names must not compare equal; which comes first is the locale's.
constexpr int kDiffers = 2;

TEST(CompareNames, CaseIgnoredDigitsAsCharactersWidthAndKanaKept) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"10.png", "2.png", -1},         {"page1.png", "page10.png", -1},
        {"page10.png", "page2.png", -1}, {"09.png", "10.png", -1},
        {"a.png", "B.png", -1},          {"B.png", "c.png", -1},
        {"A.png", "a.png", 0},           {"Page1.PNG", "page1.png", 0},
        {"e.png", "é.png", -1},          {"ab.png", "a-b.png", kDiffers},
        {"あ.png", "ア.png", kDiffers},  // hiragana, katakana
        {"ｱ.png", "ア.png", kDiffers},   // half-width, full-width katakana
        {"1.png", "１.png", kDiffers},   // half-width, full-width digit
    };
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8", "C"}) {
        ScopedEnv all("LC_ALL", locale);
        const NameCollator collator;
        for (const Case& c : cases) {
            const int ab = sign(collator.compare(c.a, c.b));
            const int ba = sign(collator.compare(c.b, c.a));
            EXPECT_EQ(ab, -ba) << locale << ": " << c.a << " " << c.b;
            if (c.order == kDiffers)
                EXPECT_NE(ab, 0) << locale << ": " << c.a << " " << c.b;
            else
                EXPECT_EQ(ab, c.order) << locale << ": " << c.a << " " << c.b;
        }
    }
}

TEST(CompareNames, LocaleFromTheEnvironmentInPosixPrecedence) {
    // Swedish places "ä" after "z"; the root collation places it next to "a".
    struct Case {
        std::optional<std::string> all, collate, lang;
        int order;
    };
    const Case cases[] = {
        {std::nullopt, "sv_SE.UTF-8", "en_US.UTF-8", 1},
        {std::nullopt, std::nullopt, "sv_SE.UTF-8", 1},
        {"sv_SE", "en_US.UTF-8", std::nullopt, 1},
        {"C", "sv_SE.UTF-8", "sv_SE.UTF-8", -1},
        {"", "", "sv_SE.UTF-8@euro", 1},
        {std::nullopt, std::nullopt, std::nullopt, -1},
        {std::nullopt, std::nullopt, "POSIX", -1},
    };
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv collate("LC_COLLATE", c.collate);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(sign(NameCollator().compare("ä.png", "z.png")), c.order)
            << c.all.value_or("-") << " " << c.collate.value_or("-") << " " << c.lang.value_or("-");
    }
}

}  // namespace
}  // namespace fv::platform
