// Spread files: the output path, replacing an older file, and failures (missing folder,
// read-only target, a write cut short, a sink that fails) that leave no partial or temporary
// file and keep an older file of the name.
#include "spreads/spread_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/bmp_writer.h"
#include "image/png_writer.h"
#include "test_support/bitmap_maker.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void save(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

Bitmap spread() {
    Bitmap b = test::makeBitmap(3, 2, 24);
    test::setRaw(b, 1, 1, test::bgr(test::kRed));
    return b;
}

Bytes pngOf(const Bitmap& b) {
    return test::encodeToBytes(writePng, b);
}

const ImageFormat& format(const char* word) {
    return *formatByWord(word);
}

// A file written as the booklet is: a new file that `produce` fills, put in place at the end.
void writeThroughNewFile(const std::string& path,
                         const std::function<void(const ByteSink&)>& produce) {
    platform::NewFile file = startNewFile(path, kWriteBlock);
    produce([&file](const std::uint8_t* data, std::size_t size) { file.put(data, size); });
    file.finish();
    commitPending(file);
}

TEST(SpreadPath, AddsSeparatorNameAndTheFormatsExtension) {
    EXPECT_EQ(spreadPath("/out", "1a", format("PNG")), "/out/1a.png");
    EXPECT_EQ(spreadPath("/out", "1a", format("JPG")), "/out/1a.jpg");
    EXPECT_EQ(spreadPath("/out", "1a", format("BMP")), "/out/1a.bmp");
    EXPECT_EQ(spreadPath("/out/", "p01b", format("PNG")), "/out//p01b.png");
}

TEST(WriteSpread, WritesAndReplacesTheFileLeavingNothingElse) {
    test::ScratchFolder folder;
    save(folder / "1a.png", "older spread");
    writeSpread(spread(), folder.path(), "1a", format("PNG"));
    EXPECT_EQ(load(folder / "1a.png"), pngOf(spread()));
    writeSpread(spread(), folder.path() + "/", "1b", format("BMP"));  // doubled separator
    EXPECT_EQ(test::listDir(folder.path()), (std::vector<std::string>{"1a.png", "1b.bmp"}));

    // A name near the file system's limit still gets a temporary name that fits.
    const std::string longName(250, 'n');
    writeSpread(spread(), folder.path(), longName, format("PNG"));
    EXPECT_EQ(load(folder / (longName + ".png")), pngOf(spread()));
    EXPECT_EQ(test::listDir(folder.path()).size(), 3u);
}

// BMP spreads go out by gathering writes straight from the bitmap's rows, with padding and
// the header copied in between: the file must hold exactly the writer's bytes, also when the
// pieces outnumber what one system call takes.
TEST(WriteSpread, BmpFileHoldsTheWritersBytes) {
    struct Case {
        std::int32_t width, height;
        int bpp;
        bool cleanPadding;
    };
    for (const Case c : {Case{1367, 1100, 24, false},  // padding to replace, many calls
                         Case{1367, 1100, 24, true},   // clean padding: the rows as one run
                         Case{5000, 3, 8, false},      // long rows without padding
                         Case{5, 700, 24, false}}) {   // short rows, all copied
        Bitmap b = test::makeBitmap(c.width, c.height, c.bpp,
                                    c.bpp == 8 ? test::greyTable(256) : std::vector<Rgb>{});
        for (std::size_t i = 0; i < b.byteSize(); ++i)
            b.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
        const std::size_t used = static_cast<std::size_t>(c.width) * c.bpp / 8;
        for (std::int32_t y = 0; y < c.height && c.cleanPadding; ++y)
            std::memset(b.row(y) + used, 0, b.stride - used);
        test::ScratchFolder folder;
        writeSpread(b, folder.path(), "1a", format("BMP"));
        EXPECT_EQ(load(folder / "1a.bmp"), test::encodeToBytes(writeBmp, b)) << c.width;
        EXPECT_EQ(test::listDir(folder.path()), std::vector<std::string>{"1a.bmp"});
    }
}

// Runs `write` expecting a failure of `reason` whose message holds `text`, then checks that
// the folder holds exactly the older file with its older content.
void expectRefused(const std::function<void()>& write, Reason reason, const std::string& text,
                   const test::ScratchFolder& folder) {
    try {
        write();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.reason(), reason) << f.message();
        EXPECT_NE(f.message().find(text), std::string::npos) << f.message();
    }
    EXPECT_EQ(test::listDir(folder.path()), std::vector<std::string>{"1a.png"});
    const Bytes older = load(folder / "1a.png");
    EXPECT_EQ(std::string(older.begin(), older.end()), "older spread");
}

TEST(WriteSpread, FailuresLeaveNoPartialFileAndKeepTheOlderOne) {
    test::ScratchFolder folder;
    save(folder / "1a.png", "older spread");
    const std::string target = folder / "1a.png";

    expectRefused(
        [&] { writeSpread(spread(), folder / "missing", "1a", format("PNG")); }, Reason::FileOpen,
        "cannot create " + folder / "missing/1a.png" + ": No such file or directory", folder);
    expectRefused(
        [&] { writeSpread(test::makeBitmap(0, 0, 24), folder.path(), "1a", format("PNG")); },
        Reason::Unsupported, "PNG", folder);
    expectRefused(
        [&] {
            writeThroughNewFile(target, [](const ByteSink& sink) {
                const std::uint8_t half[10] = {};
                sink(half, sizeof half);
                throw Failure(Reason::OutOfMemory, "encoder gave up");
            });
        },
        Reason::OutOfMemory, "encoder gave up", folder);

    // A write the file system cuts short: a file size limit below the spread's size.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expectRefused(
        [&] {
            writeThroughNewFile(target, [](const ByteSink& sink) {
                const std::vector<std::uint8_t> block(100000, 7);
                for (int i = 0; i < 30; ++i) sink(block.data(), block.size());
            });
        },
        Reason::FileWrite, "cannot write " + target + ": File too large", folder);
    expectRefused(  // the gathering write of a BMP spread, cut short the same way
        [&] { writeSpread(test::makeBitmap(1367, 1100, 24), folder.path(), "1a", format("BMP")); },
        Reason::FileWrite, "cannot write " + folder / "1a.bmp" + ": File too large", folder);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);

    // Read-only: no write bit for anyone, refused although root could write it.
    ::chmod(target.c_str(), 0444);
    expectRefused([&] { writeSpread(spread(), folder.path(), "1a", format("PNG")); },
                  Reason::FileWrite, "read-only", folder);
}

TEST(PendingSpread, AppearsOnlyWhenCommittedAndDiscardsCleanly) {
    test::ScratchFolder folder;
    save(folder / "1a.png", "older spread");
    platform::NewFile pending = writeSpreadPending(spread(), folder.path(), "1a", format("PNG"));
    EXPECT_EQ(pending.path(), folder / "1a.png");
    EXPECT_EQ(test::listDir(folder.path()),
              std::vector<std::string>{"1a.png"});   // nameless until then
    EXPECT_EQ(load(folder / "1a.png").size(), 12u);  // still the older file
    commitPending(pending);
    EXPECT_EQ(load(folder / "1a.png"), pngOf(spread()));
    EXPECT_EQ(test::listDir(folder.path()), std::vector<std::string>{"1a.png"});

    platform::NewFile dropped = writeSpreadPending(spread(), folder.path(), "1b", format("PNG"));
    dropped.discard();
    EXPECT_EQ(test::listDir(folder.path()), std::vector<std::string>{"1a.png"});

    // A target made read-only between encoding and commit is still refused.
    save(folder / "1a.png", "older spread");
    platform::NewFile late = writeSpreadPending(spread(), folder.path(), "1a", format("PNG"));
    ::chmod((folder / "1a.png").c_str(), 0400);
    expectRefused([&] { commitPending(late); }, Reason::FileWrite, "read-only", folder);
}

}  // namespace
}  // namespace fv
