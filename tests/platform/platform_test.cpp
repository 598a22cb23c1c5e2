// Path expansion, path kinds, folder enumeration and the collation of names on POSIX.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/scratch_folder.h"

namespace fv::platform {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

// Runs the path functions and the comparison of names against tables, with real files where the
// disk decides and with changed environment variables where the locale does. Tests on the disk
// build their tree first, close a folder if they need one closed, and then ask. The comparison
// takes no locale argument, so the ScopedEnv objects must be in place before the call and stay
// alive through it. Its result is cut down to a sign, and the tables hold signs too.
TEST(ExpandFullPath, NormalisesLexically) {
    const std::string cwd = std::filesystem::current_path().string();
    // For a working folder such as "/work" the last slash is at 0; max raises the length to 1, so
    // the parent is "/" and not an empty text.
    const std::string parent = cwd.substr(0, std::max<std::size_t>(cwd.rfind('/'), 1));
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b/"},  // a trailing separator is kept
        {"/a//b", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a"},
        {"/a/../", "/"},
        {"/../..", "/"},
        {"x/y", cwd + "/x/y"},
        {"./x/", cwd + "/x/"},
        {".", cwd},
        {"x/..", cwd},
        {"..", parent},
    };
    for (const Case& c : cases) EXPECT_EQ(expandFullPath(c.text), c.expected) << c.text;
}

TEST(PathKind, FollowsLinksAndMapsErrors) {
    ScratchFolder s;
    s.file("f");
    s.folder("d");
    s.link(s / "d", "link-d");
    s.link(s / "f", "link-f");
    s.link(s / "absent", "dangling");
    // The link points at itself, so following it never ends and the system gives up with ELOOP.
    s.link(s / "loop", "loop");
    struct Case {
        std::string path;
        PathKind kind;
    };
    const Case cases[] = {
        {s / "d", PathKind::Folder},
        {s / "d/", PathKind::Folder},
        {s / "f", PathKind::NotFolder},
        {s / "link-d", PathKind::Folder},
        {s / "link-f", PathKind::NotFolder},
        {s / "absent", PathKind::Missing},
        {s / "dangling", PathKind::Missing},             // ENOENT through the link
        {s / "loop", PathKind::Missing},                 // ELOOP
        {s / "f/x", PathKind::Missing},                  // ENOTDIR
        {s / std::string(300, 'n'), PathKind::Missing},  // ENAMETOOLONG
    };
    for (const Case& c : cases) EXPECT_EQ(pathKind(c.path), c.kind) << c.path;
}

TEST(PathKind, PathBehindAClosedFolderCountsAsExisting) {
    ScratchFolder s;
    s.folder("closed/inner");
    ::chmod((s / "closed").c_str(), 0);
    // Root ignores mode bits and would see the inner folder, hence the unprivileged call. The kind
    // is cast to int on both sides of the comparison.
    const int kind =
        test::runUnprivileged([&] { return static_cast<int>(pathKind(s / "closed/inner")); });
    EXPECT_EQ(kind, static_cast<int>(PathKind::Unreadable));
}

// Takes its own copy, so a result can be passed straight in; byte order makes the comparison
// independent of the order in which the folder is read.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ListFiles, SkipsFoldersAndLinksToFoldersListsHiddenFiles) {
    ScratchFolder s;
    s.file("a.png");
    s.file(".hidden.png");
    s.folder("sub");
    s.file("sub/inner.png");
    s.folder("pictures.png");
    s.link(s / "sub", "link-to-sub");
    s.link(s / "a.png", "link-to-file");
    s.link(s / "absent", "dangling.png");
    // The folder pictures.png is missing here although its name looks like a picture's, and so is
    // inner.png, since subfolders are not entered.
    const std::vector<std::string> expected = {".hidden.png", "a.png", "dangling.png",
                                               "link-to-file"};
    EXPECT_EQ(sorted(listFiles(s.path())), expected);
    EXPECT_EQ(sorted(listFiles(s.path() + "/")), expected);
}

TEST(ListFiles, UnreadableFolderGivesNothing) {
    ScratchFolder s;
    s.file("f.png");
    s.folder("closed");
    s.file("closed/a.png");
    ::chmod((s / "closed").c_str(), 0);
    EXPECT_TRUE(listFiles(s / "f.png").empty());
    EXPECT_TRUE(listFiles(s / "absent").empty());
    const int count =
        test::runUnprivileged([&] { return static_cast<int>(listFiles(s / "closed").size()); });
    EXPECT_EQ(count, 0);
}

// Turns any result into -1, 0 or 1, as only the direction counts: -7 gives 0 - 1 = -1.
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
        // Set before the comparisons and alive through all of them. LC_ALL outranks the other
        // locale variables, so whatever the machine has in those does not matter.
        ScopedEnv all("LC_ALL", locale);
        for (const Case& c : cases) {
            const int ab = sign(compareNames(c.a, c.b));
            const int ba = sign(compareNames(c.b, c.a));
            // Swapping the names must turn the sign round. This holds for the kDiffers pairs as
            // well, so their order may be either one but must be consistent.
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
    // The expected sign tells which locale was used: 1 is Swedish, -1 is not. In the first case
    // LC_COLLATE wins over LANG, and in the fourth the "C" of LC_ALL wins over Swedish in both
    // others.
    const Case cases[] = {
        {std::nullopt, "sv_SE.UTF-8", "en_US.UTF-8", 1},
        {std::nullopt, std::nullopt, "sv_SE.UTF-8", 1},
        {"sv_SE", "en_US.UTF-8", std::nullopt, 1},
        {"C", "sv_SE.UTF-8", "sv_SE.UTF-8", -1},
        {"", "", "sv_SE.UTF-8@euro", 1},
        {std::nullopt, std::nullopt, std::nullopt, -1},
        {std::nullopt, std::nullopt, "POSIX", -1},
    };
    // The expected sign changes from case to case within one process, so a locale remembered from
    // the first call would fail here.
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv collate("LC_COLLATE", c.collate);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(sign(compareNames("ä.png", "z.png")), c.order)
            << c.all.value_or("-") << " " << c.collate.value_or("-") << " " << c.lang.value_or("-");
    }
}

}  // namespace
}  // namespace fv::platform
