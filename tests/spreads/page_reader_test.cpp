// Page reading: the path, the reader chosen by the exact extension alone, the handover and its
// surface state, and files that cannot be read, which leave the page bitmap as it was.
#include "spreads/page_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/pixel_convert.h"
#include "image/png_writer.h"
#include "test_support/bitmap_maker.h"
#include "test_support/png_builder.h"
#include "test_support/scratch_folder.h"

namespace fv {
namespace {

using test::Bytes;

void save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bitmap twoColours() {
    Bitmap b = test::makeBitmap(2, 1, 24);
    test::setRaw(b, 0, 0, test::bgr(test::kRed));
    test::setRaw(b, 1, 0, test::bgr(test::kBlue));
    return b;
}

TEST(PagePath, JoinsFolderSeparatorAndNameKeepingADoubledSeparator) {
    EXPECT_EQ(pagePath("/src", "p1.png"), "/src/p1.png");
    EXPECT_EQ(pagePath("/src/", "p1.png"), "/src//p1.png");
    EXPECT_EQ(pagePath("", "p1.png"), "/p1.png");
}

TEST(readPageInto, ReadsByExtensionAndSetsTheSurfaceForPngOnly) {
    test::ScratchFolder folder;
    save(folder / "page.png", test::encodeToBytes(writePng, twoColours()));
    save(folder / "page.bmp", test::encodeToBytes(writeBmp, twoColours()));
    // RGBA: a PNG with alpha turns the fill colour black.
    test::PngHeader rgba;
    rgba.width = 1;
    rgba.colorType = 6;
    save(folder / "alpha.png", test::makePng(rgba, {{200, 100, 50, 128}}));

    Bitmap page;
    readPageInto(page, "page.bmp", folder.path());
    EXPECT_EQ(pixelColor(page, 1, 0), test::kBlue);
    EXPECT_FALSE(page.hasSurface);

    readPageInto(page, "page.png", folder.path() + "/");  // two separators in a row
    EXPECT_EQ(page.width, 2);
    EXPECT_EQ(pixelColor(page, 0, 0), test::kRed);
    EXPECT_TRUE(page.hasSurface);
    EXPECT_EQ(page.fillColor, kWhite);

    readPageInto(page, "alpha.png", folder.path());
    EXPECT_TRUE(page.format.alpha);
    EXPECT_EQ(page.fillColor, kBlack);
    // No later read sets the fill back.
    readPageInto(page, "page.bmp", folder.path());
    EXPECT_FALSE(page.format.alpha);
    EXPECT_EQ(page.fillColor, kBlack);
    EXPECT_TRUE(page.hasSurface);
}

TEST(readPageInto, OtherExtensionsLeaveThePageUntouchedWithoutOpeningAFile) {
    for (const char* name : {"page.PNG", "page.jpeg", "page", "page.png.bak", "page.Bmp"}) {
        Bitmap page = twoColours();
        const std::uint8_t* pixels = page.pixels.get();
        EXPECT_NO_THROW(readPageInto(page, name, "/no/such/folder")) << name;
        EXPECT_EQ(page.pixels.get(), pixels) << name;
        EXPECT_EQ(page.width, 2) << name;
    }
}

TEST(readPageInto, FilesThatCannotBeReadFailAndLeaveThePageAsItWas) {
    test::ScratchFolder folder;
    save(folder / "bitmap.png",
         test::encodeToBytes(writeBmp, twoColours()));  // the name decides, not the bytes
    save(folder / "empty.png", {});
    folder.folder("folder.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.bmp").c_str(), 0644), 0);
    struct Case {
        const char* name;
        Reason reason;
    };
    const Case cases[] = {
        {"missing.png", Reason::FileOpen},   {"folder.png", Reason::FileRead},
        {"fifo.bmp", Reason::FileRead},      {"bitmap.png", Reason::BadSignature},
        {"empty.png", Reason::BadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap page = twoColours();
        const std::uint8_t* pixels = page.pixels.get();
        try {
            readPageInto(page, c.name, folder.path());
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), c.reason) << f.message();
        }
        EXPECT_EQ(page.pixels.get(), pixels);
        EXPECT_EQ(page.width, 2);
        EXPECT_FALSE(page.hasSurface);
    }
}

TEST(readPageInto, AnEmptyBmpFileIsAnEmptyPage) {
    test::ScratchFolder folder;
    save(folder / "empty.bmp", {});
    Bitmap page = twoColours();
    readPageInto(page, "empty.bmp", folder.path());
    EXPECT_EQ(page.width, 0);
    EXPECT_EQ(page.height, 0);
}

// A JPEG whose markers before its frame hold more than the header read takes at first, as
// metadata or a large colour profile can: 5 application segments of 64 KiB after SOI.
Bytes withLargeMarkers(const Bytes& jpeg) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (int k = 0; k < 5; ++k) {
        out.insert(out.end(), {0xFF, 0xEF, 0xFF, 0xFF});
        out.insert(out.end(), 0xFFFF - 2, std::uint8_t{0});
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The header alone gives the page's size, and at least what the page holds decoded beside its
// file, for every format and for a JPEG whose header runs past the first bytes read.
TEST(LoadPageHeader, GivesTheSizeOfThePageAReadWouldMake) {
    test::ScratchFolder folder;
    const Bitmap picture = test::makeBitmap(7, 5, 24);
    const Bytes jpeg = test::encodeToBytes(writeJpeg, picture);
    save(folder / "p.png", test::encodeToBytes(writePng, picture));
    save(folder / "p.bmp", test::encodeToBytes(writeBmp, picture));
    save(folder / "p.jpg", jpeg);
    save(folder / "large.jpg", withLargeMarkers(jpeg));
    for (const char* name : {"p.png", "p.bmp", "p.jpg", "large.jpg"}) {
        SCOPED_TRACE(name);
        const std::optional<PageHeader> header = loadPageHeader(name, folder.path());
        ASSERT_TRUE(header);
        const std::optional<Bitmap> page = loadPage(name, folder.path());
        EXPECT_EQ(header->width, page->width);
        EXPECT_EQ(header->height, page->height);
        EXPECT_GE(header->bpp, page->format.bpp);
        EXPECT_GE(header->decodeBytes,
                  page->byteSize() + std::filesystem::file_size(folder / name));
    }
    EXPECT_FALSE(loadPageHeader("p.gif", folder.path()));
}

TEST(LoadPageHeader, RefusesWhatTheReaderRefuses) {
    test::ScratchFolder folder;
    const Bytes png = test::encodeToBytes(writePng, twoColours());
    save(folder / "cut.png", Bytes(png.begin(), png.begin() + 20));
    save(folder / "notpng.png", {'n', 'o', 'p', 'e'});
    for (const auto& [name, reason] :
         {std::pair{"cut.png", Reason::Truncated}, std::pair{"notpng.png", Reason::BadSignature},
          std::pair{"missing.png", Reason::FileOpen}}) {
        try {
            loadPageHeader(name, folder.path());
            ADD_FAILURE() << name;
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), reason) << name << ": " << f.message();
        }
    }
}

}  // namespace
}  // namespace fv
