// The page listing: extension rule, folder checks with their messages, unreadable folders and
// the page order of whole listings.
#include "pages/page_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "common/failure.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Changes the working directory until the end of the scope.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"scan.png", "scan.jpg", "scan.bmp", "scan.tif", "scan.tiff",
                                 "scan.PNG", "scan.Jpg", "scan.jpeg", "scan.TIF", "scan.gif",
                                 "scan", "vol.1.png", "photo.png.bak", ".png", ".hidden.jpg"})
            s.file(name);
        s.folder("pictures.png");
        s.file("pictures.png/inner.png");
        s.folder("sub");
        s.file("sub/deep.bmp");
    }
    ScratchFolder s;
    const std::vector<std::string> pages = {".hidden.jpg", ".png",     "scan.bmp",  "scan.jpg",
                                            "scan.png",    "scan.tif", "scan.tiff", "vol.1.png"};
};

TEST_F(Listing, ExactCaseSensitiveExtensionsOfFilesOnly) {
    std::vector<std::string> names = {"kept"};
    appendPageFiles(s.path(), names);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "kept");  // appended, never cleared
    names.erase(names.begin());
    EXPECT_EQ(sorted(names), pages);
}

TEST_F(Listing, RelativeAndTrailingSeparatorTextsListTheSameNames) {
    const std::string base = std::filesystem::path(s.path()).filename().string();
    ScopedCwd cwd(s.path());
    // "gone" does not exist: ".." after it still names the folder the text ends in.
    const std::vector<std::string> texts = {
        s.path() + "/", s.path() + "//", ".",       "./",       "../" + base,
        "sub/..",       "sub/../",       "gone/..", "gone/../", s.path() + "/gone/../gone/.."};
    for (const std::string& text : texts) {
        std::vector<std::string> names;
        appendPageFiles(text, names);
        EXPECT_EQ(sorted(names), pages) << text;
    }
    std::vector<std::string> inner;
    appendPageFiles("pictures.png", inner);
    EXPECT_EQ(inner, std::vector<std::string>{"inner.png"});
}

TEST_F(Listing, RejectedFolderTextsAppendNothing) {
    const std::string longName = "/" + std::string(300, 'a');
    struct Case {
        std::string text;
        Reason reason;
    };
    const Case cases[] = {
        {longName, Reason::PathTooLong},  // the system refuses the name
        {s / std::string(256, 'a'), Reason::PathTooLong},
        {s / (std::string(2000, 'a') + "/../" + std::string(100, 'b')), Reason::PathNotFound},
        {"", Reason::PathInvalidChars},
        {longName + "\t", Reason::PathInvalidChars},  // refused before the system is asked
        {s / "a\tb", Reason::PathInvalidChars},
        {s / "a\x1f", Reason::PathInvalidChars},
        {s.path() + std::string("/a\0b", 4), Reason::PathInvalidChars},
        {s / "absent", Reason::PathNotFound},
        {s / "vol:1", Reason::PathNotFound},     // an ordinary name that is not there
        {s / "scan.png", Reason::PathNotFound},  // a file, not a folder
        {s / "scan.png/", Reason::PathNotFound},
    };
    const std::map<Reason, std::string> messages = {
        {Reason::PathTooLong, "指定されたパスが長すぎます"},
        {Reason::PathInvalidChars, "パスに無効な文字が含まれています"},
        {Reason::PathNotFound, "指定されたパスが見つかりません"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = {"kept"};
        try {
            appendPageFiles(c.text, names);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), c.reason) << c.text;
            EXPECT_EQ(f.message(), messages.at(c.reason)) << c.text;
        }
        EXPECT_EQ(names, std::vector<std::string>{"kept"}) << c.text;
    }
}

// Whatever Linux takes as a folder is listed: the characters Windows forbids, and paths far
// beyond Windows' 260 characters.
TEST(AppendPageFiles, FoldersLinuxTakesAreListed) {
    ScratchFolder s;
    std::string deep = s.path();
    for (int level = 0; level < 12; ++level) deep += "/" + repeat("あ", 80);  // 240 bytes each
    const std::string folders[] = {
        s / "vol:1", s / "Zine \"Summer\"", s / "a<b>c|d", s / "C:", s / ":",
        deep,        s / repeat("😀", 63),  // 252 bytes: a name as long as the system takes, near
                                           // enough
    };
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/p.png") << "x";
        std::vector<std::string> names;
        appendPageFiles(folder, names);
        EXPECT_EQ(names, std::vector<std::string>{"p.png"}) << folder;
    }
}

TEST(CheckFolderPath, FormsOfAnExpandedPath) {
    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {"/" + repeat("あ", 2000), true},  // long: the system decides, not the form
        {"/a:b/C:/\"<>|", true},
        {"/a\x7f*?", true},
        {"/ ", true},
        {"", false},
        {"   ", false},
        {std::string("\x01 \x20", 3), false},
        {"/a\x1f", false},
        {"/a\n", false},
        {std::string("/a\0", 3), false},
    };
    for (const Case& c : cases) {
        try {
            checkFolderPath(c.path);
            EXPECT_TRUE(c.accepted) << "accepted " << c.path;
        } catch (const Failure& f) {
            EXPECT_FALSE(c.accepted) << c.path;
            EXPECT_EQ(f.reason(), Reason::PathInvalidChars) << c.path;
        }
    }
}

TEST(appendPageFiles, FolderThatCannotBeReadListsNothingWithoutFailure) {
    ScratchFolder s;
    s.folder("closed/inner");
    s.file("closed/a.png");
    s.file("closed/inner/b.png");
    ::chmod((s / "closed/inner").c_str(), 0);
    ::chmod((s / "closed").c_str(), 0);
    // 0: listed nothing; 1: listed something; 2: failed.
    const auto listing = [](const std::string& folder) {
        return [folder] {
            try {
                std::vector<std::string> names;
                appendPageFiles(folder, names);
                return names.empty() ? 0 : 1;
            } catch (const Failure&) {
                return 2;
            }
        };
    };
    EXPECT_EQ(test::runUnprivileged(listing(s / "closed")), 0);
    EXPECT_EQ(test::runUnprivileged(listing(s / "closed/inner")), 0);  // stat() itself refused
}

TEST(ListPages, PageOrder) {
    struct Case {
        const char* locale;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"en_US.UTF-8",
         {"10.png", "2.png", "a.png", "B.png", "c.png", "page1.png", "page10.png", "page2.png"}},
        {"ja_JP.UTF-8", {"01.png", "02.png", "03.png", "09.png", "10.png"}},
        {"C", {"X.png", "x.png", "y.jpg", "Y.png"}},  // case ties fall back to the bytes
    };
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.locale);
        ScratchFolder s;
        for (const std::string& name : c.order) s.file(name);
        EXPECT_EQ(listPages(s.path()), c.order) << c.locale;
    }
}

TEST(SortPageOrder, KanaAndWidthVariantsKeepOneOrderWhateverTheInput) {
    ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
    std::vector<std::string> names = {"あ.png", "ア.png", "ｱ.png", "1.png", "１.png", "a.png"};
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    sortPageOrder(names);
    sortPageOrder(reversed);
    EXPECT_EQ(names, reversed);
}

}  // namespace
}  // namespace fv
