// The format table: every way a format is named finds its row, and nothing else finds one; each
// row writes files of its own format that its reader reads; every page reader asks the run's
// stop throughout its decode.
#include "image/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "hostile_pages.h"
#include "test_support/bitmap_maker.h"
#include "test_support/tiff_maker.h"

namespace fv {
namespace {

// What each format's files begin with, whichever writer or reader made or takes them.
std::string_view signatureOf(std::string_view extension) {
    if (extension == ".png") return "\x89PNG\r\n\x1a\n";
    if (extension == ".jpg") return "\xFF\xD8\xFF";
    if (extension == ".bmp") return "BM";
    return {};
}

std::string upper(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A row is found by its extension and by its word in any case; a spread its writer writes is
// a file of that format, which the reader its extension picks reads back at the spread's size.
TEST(Formats, EachRowIsFoundByItsNamesAndWritesWhatItsReaderReads) {
    const Bitmap spread = test::makeBitmap(5, 3, 24);
    for (const ImageFormat& row : imageFormats()) {
        SCOPED_TRACE(std::string(row.label));
        EXPECT_EQ(formatByExtension(row.extension), &row);
        if (!row.alsoExtension.empty()) EXPECT_EQ(formatByExtension(row.alsoExtension), &row);
        EXPECT_EQ(formatByWord(row.word), &row);
        EXPECT_EQ(formatByWord(upper(row.word)), &row);
        if (row.write == nullptr) continue;
        test::Bytes file;
        const ByteSink sink = [&](const std::uint8_t* data, std::size_t size) {
            file.insert(file.end(), data, data + size);
        };
        row.write(spread, sink, sink);
        const std::string_view signature = signatureOf(row.extension);
        ASSERT_FALSE(signature.empty()) << "no signature known for " << row.extension;
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(file.data()),
                                   std::min(file.size(), signature.size())),
                  signature);
        const ImageFormat* reader = formatByExtension(row.extension);
        ASSERT_TRUE(reader != nullptr && readsPages(*reader));
        const Bitmap back = reader->read(file, {});
        EXPECT_EQ(back.width, spread.width);
        EXPECT_EQ(back.height, spread.height);
    }
}

// The page listing takes exactly the extensions a reader reads, and --format exactly the words
// of what can be written, each once, in the table's order.
TEST(Formats, TheListingAndTheOutputWordsAreWhatTheRowsCanDo) {
    std::vector<std::string_view> readable, writable;
    for (const ImageFormat& row : imageFormats()) {
        // A row may be read-only or output-only, but not neither; one holding the whole book
        // has no reader and no spread writer.
        EXPECT_TRUE(readsPages(row) || isOutput(row)) << row.label;
        if (row.wholeBook) EXPECT_TRUE(row.read == nullptr && row.write == nullptr) << row.label;
        EXPECT_TRUE(row.otherSpelling.empty() || formatByExtension(row.otherSpelling) == nullptr)
            << row.label;
        if (readsPages(row)) readable.push_back(row.extension);
        if (readsPages(row) && !row.alsoExtension.empty()) readable.push_back(row.alsoExtension);
        if (isOutput(row)) writable.push_back(row.word);
    }
    EXPECT_EQ(pageExtensions(), readable);
    EXPECT_EQ(outputWords(), writable);
    for (const std::string_view word : outputWords()) EXPECT_TRUE(isOutput(*formatByWord(word)));
}

TEST(Formats, NearNamesFindNothing) {
    // Extensions are exact: the listing's rule.
    for (const char* extension : {".PNG", ".Jpg", ".jpeg", "png", ".TIF", ".Tiff", "tif", ""})
        EXPECT_EQ(formatByExtension(extension), nullptr) << extension;
    for (const char* word : {"jpeg", "tiff", "", "png "})
        EXPECT_EQ(formatByWord(word), nullptr) << word;
}

// "a, b or c", as the texts for people list things.
std::string listedWithOr(const std::vector<std::string_view>& items, const char* quote = "") {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += quote + std::string(items[i]) + quote;
    }
    return out;
}

// A source file's text with every run of white space made one space, so that a list may wrap.
std::string flowingText(const char* path) {
    std::ifstream in(std::string(FOLIVANE_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    std::string flowing;
    for (const char c : text.str()) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space)
            flowing += c;
        else if (!flowing.empty() && flowing.back() != ' ')
            flowing += ' ';
    }
    return flowing;
}

// The texts written by hand that list the page formats list the table's: a new row fails here
// until they name it.
TEST(Formats, TheHandWrittenListsNameEveryPageFormat) {
    const std::string names = "(" + listedWithOr(pageFormatNames());
    const std::string extensions = listedWithOr(pageExtensions(), "\"");
    for (const char* path : {"README.md", "packaging/Folivane.1.in", "packaging/folivane-cli.h2m",
                             "packaging/CMakeLists.txt"})
        EXPECT_NE(flowingText(path).find(names), std::string::npos) << path << ": " << names;
    EXPECT_NE(flowingText("packaging/folivane-cli.h2m").find(extensions), std::string::npos)
        << extensions;
}

// A file written by a format's own writer.
test::Bytes written(const char* extension, const Bitmap& page) {
    test::Bytes out;
    const ByteSink sink = [&](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
    };
    formatByExtension(extension)->write(page, sink, sink);
    return out;
}

// An RLE8 BMP one pixel wide: one run and one end of line per row.
test::Bytes rle8Column(std::uint32_t height) {
    test::Bytes data;
    for (std::uint32_t y = 0; y < height; ++y) data.insert(data.end(), {1, 1, 0, 0});
    data.insert(data.end(), {0, 1});
    test::Bytes file = {'B', 'M'};
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) file.push_back(std::uint8_t(v >> shift));
    };
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    put32(offset + static_cast<std::uint32_t>(data.size()));
    put32(0);
    put32(offset);
    for (std::uint32_t v : {40u, 1u, height}) put32(v);
    file.insert(file.end(), {1, 0, 8, 0});  // planes, bits per pixel
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(data.size()), 0u, 0u, 2u, 0u}) put32(v);
    file.insert(file.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // black, white
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The 24 bpp page as an RGB TIFF of strips of `rows` rows, or of square tiles of `tile` pixels.
test::Bytes tiffOf(const Bitmap& page, std::uint32_t rows, std::uint32_t tile) {
    test::TiffLayout s;
    s.width = static_cast<std::uint32_t>(page.width);
    s.height = static_cast<std::uint32_t>(page.height);
    s.photometric = PHOTOMETRIC_RGB;
    s.samples = 3;
    s.compression = COMPRESSION_LZW;
    s.rowsPerStrip = rows;
    s.tile = tile;
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x) {
            const std::uint8_t* p = page.row(y) + 3 * x;
            s.rows.insert(s.rows.end(), {p[2], p[1], p[0]});
        }
    return test::tiffBytes(s);
}

// A decoder asks the stop now and then, not only before it starts: each row gives the least
// number of questions a whole read asks, and stopping at any of them (the first, one halfway,
// the last) ends the read with Interrupted.
TEST(Formats, EveryReaderAsksTheStopThroughoutItsDecode) {
    Bitmap page = test::makeBitmap(256, 512, 24);
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x)
            test::setRaw(page, x, y, static_cast<std::uint32_t>(x * 0x010203 ^ y * 0x030201));
    struct Case {
        const char* what;
        const char* extension;
        test::Bytes file;
        int leastQuestions;
    };
    const Case cases[] = {
        {"PNG, a window of scanlines each", ".png", written(".png", page), 3},
        {"baseline JPEG, a row of 4:2:0 blocks each", ".jpg", written(".jpg", page), 512 / 16},
        {"progressive JPEG, every row of blocks of every scan", ".jpg",
         test::uniformJpeg(256, 512, 1, true), 6 * 512 / 8},
        {"BMP, 64 rows each", ".bmp", written(".bmp", page), 512 / 64},
        {"RLE8 BMP, 65536 codes each", ".bmp", rle8Column(40000), 2},
        {"TIFF, a strip each", ".tif", tiffOf(page, 64, 0), 512 / 64},
        {"TIFF, a tile each", ".tif", tiffOf(page, 0, 128), 2 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageReader read = formatByExtension(c.extension)->read;
        int asked = 0;
        const Bitmap whole = read(c.file, [&] { return ++asked < 0; });
        EXPECT_GT(whole.height, 0);
        EXPECT_GE(asked, c.leastQuestions);
        for (const int at : {1, asked / 2, asked}) {
            int question = 0;
            try {
                read(c.file, [&] { return ++question == at; });
                ADD_FAILURE() << "read on past question " << at;
            } catch (const Failure& f) {
                EXPECT_EQ(f.reason(), Reason::Interrupted) << at << ": " << f.message();
            }
            EXPECT_EQ(question, at);
        }
    }
}

}  // namespace
}  // namespace fv
