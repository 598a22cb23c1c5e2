// Files as the engine writes them: a new file is nameless until it is put in place, a spool
// gives back what it took, leftovers are recognised by their names and by what a run can have
// left, and a folder lock is held by one taker at a time.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "test_support/scratch_folder.h"

namespace fv::platform {
namespace {

using test::ScratchFolder;

std::string content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(NewFile& file, const std::string& text) {
    file.put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(NewFile, NamelessUntilCommittedThenReplacesTheOlderFile) {
    ScratchFolder s;
    std::ofstream(s / "a.bin") << "older";
    {
        NewFile file(s / "a.bin", 8);
        put(file, "new ");                   // gathered
        put(file, "content longer than 8");  // past the block: written at once
        file.finish();
        EXPECT_EQ(test::listDir(s.path()), std::vector<std::string>{"a.bin"});
        EXPECT_EQ(content(s / "a.bin"), "older");
        file.commit();
    }
    EXPECT_EQ(content(s / "a.bin"), "new content longer than 8");
    {
        NewFile dropped(s / "b.bin", 8);
        put(dropped, "never seen");
        dropped.finish();
    }  // dropped without commit
    EXPECT_EQ(test::listDir(s.path()), std::vector<std::string>{"a.bin"});
    EXPECT_THROW(NewFile(s / "missing/c.bin", 8), Failure);
}

TEST(SpoolFile, GivesBackEverythingInOrderAcrossBlocks) {
    ScratchFolder s;
    SpoolFile spool(s / "book.pdf");
    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 300000; ++i) sent.push_back(static_cast<std::uint8_t>(i * 31 + i / 977));
    for (std::size_t at = 0; at < sent.size(); at += 70001)
        spool.put(sent.data() + at, std::min<std::size_t>(70001, sent.size() - at));
    for (int round = 0; round < 2; ++round) {  // also after more was put
        std::vector<std::uint8_t> back;
        spool.replay([&](const std::uint8_t* data, std::size_t size) {
            back.insert(back.end(), data, data + size);
        });
        EXPECT_EQ(back, sent);
        EXPECT_EQ(spool.size(), sent.size());
        const std::uint8_t more[3] = {1, 2, 3};
        spool.put(more, 3);
        sent.insert(sent.end(), more, more + 3);
    }
    EXPECT_TRUE(test::listDir(s.path()).empty());  // nothing with a name, ever
}

TEST(RemoveLeftovers, TakesOnlyTheHiddenNamesOfUnfinishedFiles) {
    ScratchFolder s;
    const std::vector<std::string> ours = {".1a.png.0123456789abcdef.folivane-part",
                                           ".x.0000000000000000.folivane-part"};
    const std::vector<std::string> others = {
        "1a.png",
        ".1a.png.0123456789abcdef.tmp",            // another program's
        "1a.png.0123456789abcdef.folivane-part",   // not hidden
        ".1a.png.0123456789ABCDEF.folivane-part",  // not our digits
        ".1a.png.0123456789abcde.folivane-part",   // one digit short
        ".notes.folivane-part",
    };
    for (const auto& name : ours) std::ofstream(s / name) << "x";
    for (const auto& name : others) std::ofstream(s / name) << "x";
    const Leftovers done = removeLeftovers(s.path());
    EXPECT_EQ(done.removed, ours.size());
    EXPECT_TRUE(done.kept.empty());
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::listDir(s.path()), expected);
}

// Of the pattern's names, only what a run can have left goes: a look-alike stays, untouched,
// and is named.
TEST(RemoveLeftovers, KeepsAndNamesLookAlikesNoRunOfOursLeft) {
    ScratchFolder s;
    const std::string kept = s.sub("kept");
    std::ofstream(kept + "/original") << "the user's";
    std::ofstream(kept + "/target") << "the user's";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool root;  // needs root to make
    };
    const auto file = [](const std::string& path) { std::ofstream(path) << "x"; };
    const Case cases[] = {
        {".a.0000000000000001.folivane-part",
         [&](const std::string& p) { std::filesystem::create_hard_link(kept + "/original", p); },
         false},
        {".b.0000000000000002.folivane-part",
         [&](const std::string& p) {
             file(p);
             ::chmod(p.c_str(), 0444);
         },
         false},
        {".c.0000000000000003.folivane-part",
         [&](const std::string& p) { std::filesystem::create_symlink(kept + "/target", p); },
         false},
        {".d.0000000000000004.folivane-part",
         [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {".e.0000000000000005.folivane-part",
         [&](const std::string& p) {
             file(p);
             if (::chown(p.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown");
         },
         true},
    };
    const std::string run = s.sub("run");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.root && ::geteuid() != 0) continue;
        c.make(run + "/" + c.name);
        expected.push_back(c.name);
    }
    std::ofstream(run + "/.ours.0000000000000009.folivane-part") << "x";
    const Leftovers done = removeLeftovers(run);
    EXPECT_EQ(done.removed, 1u);
    EXPECT_EQ(done.kept, expected);
    EXPECT_EQ(test::listDir(run), expected);
    EXPECT_EQ(content(kept + "/original"), "the user's");
    EXPECT_EQ(content(kept + "/target"), "the user's");
}

TEST(FolderLock, OneTakerAtATimeUntilItIsDropped) {
    ScratchFolder s;
    std::optional<FolderLock> first = FolderLock::tryTake(s.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(FolderLock::tryTake(s.path() + "/"));  // the same folder by another text
    first.reset();
    EXPECT_TRUE(FolderLock::tryTake(s.path()));
    EXPECT_THROW(FolderLock::tryTake(s / "missing"), Failure);
}

}  // namespace
}  // namespace fv::platform
