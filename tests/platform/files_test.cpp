// Files as the engine writes them: a new file is nameless until it is put in place, a spool
// gives back what it took, leftovers are recognised by their names alone, and a folder lock is
// held by one taker at a time.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    s.folder(".folder.0123456789abcdef.folivane-part");  // not a file
    EXPECT_EQ(removeLeftovers(s.path()), ours.size());
    std::vector<std::string> expected = others;
    expected.push_back(".folder.0123456789abcdef.folivane-part");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::listDir(s.path()), expected);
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
