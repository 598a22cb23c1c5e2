// Path expansion, path kinds and folder enumeration on POSIX.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "test_support/scratch_folder.h"

namespace fv::platform {
namespace {

using test::ScratchFolder;

// Checks path functions against tables of inputs and expected results, partly on strings alone and
// partly on a small tree built afresh by each test that touches the disk. Within such a test the
// order matters: files, folders and links come first, a folder is then closed by mode 0, and the
// question is asked last. Where permission decides the result, the call goes through
// runUnprivileged, because root passes a closed folder. Lists of files are sorted before they are
// compared, so their order is left open.
TEST(ExpandFullPath, NormalisesLexically) {
    const std::string cwd = std::filesystem::current_path().string();
    // At least one character is kept, so that a working folder right under the root has "/" as its
    // parent: for "/work" rfind gives 0 and max makes it 1.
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

TEST(IsNamePart, NoSeparatorAndNoNul) {
    for (const std::string text : {"", "zine_", "..", "a\\b", "vol:1 \"x\" <>|", "あ"})
        EXPECT_TRUE(isNamePart(text)) << text;
    // The length 3 is needed: without it the string would end at the NUL and become plain "a",
    // which holds neither of the refused characters.
    const std::vector<std::string> refused = {"/", "s/9", "../", "x/", std::string("a\0b", 3)};
    for (const std::string& text : refused) EXPECT_FALSE(isNamePart(text)) << text;
}

TEST(PathKind, FollowsLinksAndMapsErrors) {
    ScratchFolder s;
    s.file("f");
    s.folder("d");
    s.link(s / "d", "link-d");
    s.link(s / "f", "link-f");
    s.link(s / "absent", "dangling");
    s.link(s / "loop", "loop");
    // 25 rounds of 201 characters make 5025, past the 4096 of PATH_MAX on Linux, while each name
    // stays at 200, below the limit of 255. So the length of the whole path is what gets tried.
    std::string deep;
    while (deep.size() < 5000) deep += "/" + std::string(200, 'n');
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
        {s / std::string(300, 'n'), PathKind::TooLong},  // a name beyond NAME_MAX
        {s / std::string(256, 'n'), PathKind::TooLong},
        {s / std::string(255, 'n'), PathKind::Missing},
        {deep, PathKind::TooLong},  // beyond PATH_MAX, whatever is there
    };
    for (const Case& c : cases) EXPECT_EQ(pathKind(c.path), c.kind) << c.path;
}

TEST(PathKind, PathBehindAClosedFolderCountsAsExisting) {
    ScratchFolder s;
    s.folder("closed/inner");
    ::chmod((s / "closed").c_str(), 0);
    const int kind =
        test::runUnprivileged([&] { return static_cast<int>(pathKind(s / "closed/inner")); });
    EXPECT_EQ(kind, static_cast<int>(PathKind::Unreadable));
}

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
    // Written in byte order, as sorted() gives it: '.' comes before the letters. The dangling link
    // belongs here because it leads to no folder, while pictures.png is left out as a folder
    // despite its name.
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
    // A file or an absent path in place of a folder gives an empty list and no exception.
    EXPECT_TRUE(listFiles(s / "f.png").empty());
    EXPECT_TRUE(listFiles(s / "absent").empty());
    const int count =
        test::runUnprivileged([&] { return static_cast<int>(listFiles(s / "closed").size()); });
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace fv::platform
