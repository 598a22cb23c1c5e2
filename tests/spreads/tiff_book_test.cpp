// Books of TIFF pages through the whole run: spread files equal to the pages side by side, and
// a booklet PDF whose pages the three PDF engines draw exactly as the spread files show them,
// its 1-bit fax pages carried byte for byte at the size their resolution gives; the pages the
// run refuses, named, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/formats.h"
#include "image/pixel_convert.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "image/tiff_reader.h"
#include "spreads/join_run.h"
#include "test_support/bitmap_maker.h"
#include "test_support/page_files.h"
#include "test_support/pdf_render.h"
#include "test_support/scratch_folder.h"
#include "test_support/tiff_maker.h"

namespace fv {
namespace {

namespace fs = std::filesystem;
using test::TiffLayout;

// Page p of a book: a w x h image of the kind, its samples a pattern of its own.
TiffLayout page(const TiffLayout& kind, int p, std::uint32_t w, std::uint32_t h) {
    TiffLayout s = kind;
    s.width = w;
    s.height = h;
    s.rows.assign(s.rowBytes() * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::size_t i = 0; i < s.rowBytes(); ++i)
            s.rows[y * s.rowBytes() + i] = static_cast<std::uint8_t>(
                s.bits == 1 ? ((y / 5 + i + static_cast<std::size_t>(p)) % 3 == 0 ? 0x0F : 0xE1)
                            : (i * 7 + y * (3 + static_cast<unsigned>(p))) & 0xFF);
    return s;
}

TiffLayout kind(std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                std::uint16_t compression, float dpi) {
    TiffLayout s;
    s.photometric = photometric;
    s.bits = bits;
    s.samples = samples;
    s.compression = compression;
    s.xResolution = dpi;
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        s.predictor = bits == 16 || bits == 8 ? 2 : 0;
    return s;
}

// How far an engine's colours of a CMYK page may be from the spread file's (each colour the paper
// its ink leaves times the paper black leaves): poppler takes 1 - min(1, c + k), Ghostscript
// its default CMYK profile, so only a page of the wrong inks goes beyond it.
constexpr int kCmykTolerance = 128;

// A front end that hears nothing.
struct Quiet : JoinEvents {};

// Where `part` differs from `whole`'s pixels from column x0 on: "x,y"; empty where it does not.
std::string firstDifference(const Bitmap& whole, std::int32_t x0, const Bitmap& part) {
    for (std::int32_t y = 0; y < part.height; ++y)
        for (std::int32_t x = 0; x < part.width; ++x)
            if (!(pixelColor(whole, x0 + x, y) == pixelColor(part, x, y)))
                return std::to_string(x0 + x) + "," + std::to_string(y);
    return {};
}

struct Book {
    test::ScratchFolder dir;
    std::string src = dir.sub("src");
    std::vector<std::string> names;  // the page files
    std::vector<test::Bytes> files;  // their bytes

    void add(const std::string& name, const test::Bytes& bytes) {
        test::writeFile(fs::path(src) / name, bytes);
        names.push_back(name);
        files.push_back(bytes);
    }

    JoinRequest request(const std::string& dest, const char* format) const {
        JoinRequest in;
        in.pages = names;
        for (std::size_t n = 0; n < names.size() / 2; ++n)
            in.names.push_back(std::to_string(n / 2 + 1) + (n % 2 ? "b" : "a"));
        in.sourceFolder = src;
        in.destFolder = dest;
        in.settings.format = formatByWord(format);
        in.settings.jobs = 2;
        return in;
    }
};

// The spreads of the book as PNG files, read back, after checking that each is its two pages
// side by side.
std::vector<Bitmap> spreadsOf(const Book& book) {
    const std::string dest = book.dir.sub("png");
    Quiet events;
    const JoinRequest in = book.request(dest, "png");
    const JoinResult result = runJoin(in, events);
    EXPECT_EQ(result.outcome, JoinOutcome::Completed);
    const Imposition imposition = impositionOf(in.settings, in.pages.size());
    std::vector<Bitmap> spreads;
    for (std::size_t k = 0; k < in.names.size(); ++k) {
        Bitmap spread = readPng(test::readFile(fs::path(dest) / (in.names[k] + ".png")));
        const SpreadPages p = imposition.spread(k);
        const Bitmap left = readTiff(book.files[static_cast<std::size_t>(p.left)]);
        const Bitmap right = readTiff(book.files[static_cast<std::size_t>(p.right)]);
        EXPECT_EQ(spread.width, left.width + right.width);
        EXPECT_EQ(spread.height, std::max(left.height, right.height));
        EXPECT_EQ(firstDifference(spread, 0, left), "") << in.names[k];
        EXPECT_EQ(firstDifference(spread, left.width, right), "") << in.names[k];
        spreads.push_back(std::move(spread));
    }
    return spreads;
}

// The booklet of the book, rendered by every engine at `dpi`, equal to the spread files (within
// `tolerance` in every channel).
std::string bookletOf(const Book& book, const std::vector<Bitmap>& spreads, int dpi,
                      int tolerance = 0) {
    const std::string dest = book.dir.sub("pdf");
    Quiet events;
    const JoinResult result = runJoin(book.request(dest, "pdf"), events);
    EXPECT_EQ(result.outcome, JoinOutcome::Completed);
    const std::string pdf = dest + "/booklet.pdf";
    std::vector<test::ExpectedPage> pages;
    for (const Bitmap& spread : spreads) {
        test::ExpectedPage page{test::rgbImageOf(spread), {}};
        if (tolerance > 0) page.areas.push_back({0, 0, spread.width, spread.height, tolerance});
        pages.push_back(std::move(page));
    }
    EXPECT_EQ(test::renderFaults(pdf, dpi, pages, book.dir.sub("rendered")),
              std::vector<std::string>{});
    const test::Bytes bytes = test::readFile(pdf);
    return std::string(bytes.begin(), bytes.end());
}

// The first page's MediaBox width and height, in points.
std::pair<double, double> firstMediaBox(const std::string& pdf) {
    const std::size_t at = pdf.find("/MediaBox [0 0 ");
    EXPECT_NE(at, std::string::npos);
    double w = 0, h = 0;
    std::sscanf(pdf.c_str() + at, "/MediaBox [0 0 %lf %lf", &w, &h);
    return {w, h};
}

TEST(TiffBook, FaxPagesAtTwelveHundredDpiPassIntoTheBookletAsTheyAre) {
    Book book;
    for (int p = 1; p <= 4; ++p) {
        const TiffLayout s = page(kind(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, 1200),
                                  p, 64 + 8 * p, 96);
        book.add("p" + std::to_string(p) + ".tif", test::tiffBytes(s));
    }
    const std::vector<Bitmap> spreads = spreadsOf(book);
    const std::string pdf = bookletOf(book, spreads, 1200);
    // Every page's G4 strip is in the file byte for byte, as a CCITT image.
    for (std::size_t p = 0; p < book.files.size(); ++p) {
        const test::Bytes strip = test::onlyStrip(book.files[p]);
        EXPECT_NE(pdf.find(std::string(strip.begin(), strip.end())), std::string::npos)
            << book.names[p];
    }
    EXPECT_NE(pdf.find("/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 72 /Rows 96 >>"),
              std::string::npos);
    // Spread 1a (pages 4 and 1, right binding): 96 + 72 pixels wide, 96 high, at 1200 dpi.
    const auto [w, h] = firstMediaBox(pdf);
    EXPECT_NEAR(w, (96 + 72) * 72.0 / 1200, 1e-5);
    EXPECT_NEAR(h, 96 * 72.0 / 1200, 1e-5);
}

// Grey LZW, RGB Deflate and PackBits, 16-bit grey and 1-bit LZW books: spreads and booklets
// alike, every page decoded for the PDF, drawn exactly as the spread files show them.
TEST(TiffBook, EveryOtherKindIsDecodedAndDrawnAsTheSpreadsShowIt) {
    struct Case {
        const char* what;
        TiffLayout pages[2];  // the odd pages and the even pages
        const char* image;    // how the booklet holds the first page
    };
    const Case cases[] = {
        {"8-bit grey, LZW",
         {kind(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW, 300),
          kind(PHOTOMETRIC_MINISWHITE, 8, 1, COMPRESSION_LZW, 300)},
         "/ColorSpace /DeviceGray"},
        {"RGB, Deflate and PackBits",
         {kind(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, 300),
          kind(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS, 300)},
         "/ColorSpace /DeviceRGB"},
        {"16-bit grey",
         {kind(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE, 300),
          kind(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_NONE, 300)},
         "/ColorSpace /DeviceGray"},
        {"1-bit LZW, black is zero",
         {kind(PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_LZW, 300),
          kind(PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_PACKBITS, 300)},
         "/BitsPerComponent 1\n/ColorSpace /DeviceGray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book book;
        for (int p = 1; p <= 4; ++p)
            book.add("p" + std::to_string(p) + ".tif",
                     test::tiffBytes(page(c.pages[p % 2], p, 20 + p, 24)));
        const std::vector<Bitmap> spreads = spreadsOf(book);
        const std::string pdf = bookletOf(book, spreads, 300);
        EXPECT_NE(pdf.find(c.image), std::string::npos);
        EXPECT_EQ(pdf.find("CCITTFaxDecode"), std::string::npos);
    }
}

// CMYK pages stay CMYK in the booklet: their rows as they are, or their one strip of LZW with
// the predictor, as DeviceCMYK images. Each engine turns ink into its own colours, near the
// spread files' conversion of it.
TEST(TiffBook, CmykPagesStayCmyk) {
    TiffLayout lzw = kind(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW, 300);
    lzw.predictor = 2;
    TiffLayout rows = kind(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, 300);
    rows.rowsPerStrip = 5;
    Book book;
    for (int p = 1; p <= 4; ++p)
        book.add("p" + std::to_string(p) + ".tif",
                 test::tiffBytes(page(p % 2 ? lzw : rows, p, 20 + p, 24)));
    const std::vector<Bitmap> spreads = spreadsOf(book);
    const std::string pdf = bookletOf(book, spreads, 300, kCmykTolerance);
    EXPECT_EQ(pdf.find("/DeviceRGB"), std::string::npos);
    EXPECT_NE(
        pdf.find(
            "/ColorSpace /DeviceCMYK\n/Filter /LZWDecode /DecodeParms << /Predictor 2 /Colors 4"),
        std::string::npos);
    // The rows as they are: page 2's samples, byte for byte.
    const TiffLayout second = page(rows, 2, 22, 24);
    EXPECT_NE(pdf.find(std::string(second.rows.begin(), second.rows.end())), std::string::npos);
}

// A page the run cannot read fails its spread naming the file and why; a booklet run leaves
// nothing, nor does a spread run whose first spread holds the page.
TEST(TiffBook, PagesRefusedAreNamedAndNothingIsWritten) {
    const TiffLayout g4 =
        page(kind(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, 1200), 1, 80, 80);
    test::Bytes cut = test::tiffBytes(g4);
    test::setTagValue(cut, TIFFTAG_STRIPBYTECOUNTS, 4000);  // the strip runs past the end
    test::Bytes huge = test::tiffBytes(g4);
    test::setTagValue(huge, TIFFTAG_IMAGEWIDTH, 200000);
    test::setTagValue(huge, TIFFTAG_IMAGELENGTH, 200000);
    struct Case {
        const char* what;
        test::Bytes file;
        Reason reason;
        const char* says;
    };
    const Case cases[] = {
        {"a PNG named .tif", test::encodeToBytes(writePng, test::makeBitmap(40, 40, 24)),
         Reason::BadSignature, "not a TIFF file"},
        {"a truncated strip", cut, Reason::Truncated, "ends early"},
        {"a size over the limits", huge, Reason::TooLarge, "image too large"},
    };
    for (const Case& c : cases)
        for (const char* format : {"png", "pdf"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + format);
            Book book;
            book.add("p1.tif", c.file);
            for (int p = 2; p <= 4; ++p)
                book.add("p" + std::to_string(p) + ".tif", test::tiffBytes(g4));
            const std::string dest = book.dir.sub("out");
            Quiet events;
            const JoinResult result = runJoin(book.request(dest, format), events);
            ASSERT_EQ(result.outcome, JoinOutcome::Failed);
            EXPECT_EQ(result.failure->step, FailedStep::ReadPage);
            EXPECT_EQ(result.failure->subject, "p1.tif");
            EXPECT_EQ(result.failure->reason, c.reason) << result.failure->cause;
            EXPECT_NE(result.failure->cause.find(c.says), std::string::npos)
                << result.failure->cause;
            EXPECT_TRUE(test::listDir(dest).empty());
        }
}

// A page file of several images is refused before any page is read, naming the file and its
// images: a spread run writes nothing either, where its earlier spreads would otherwise stay.
TEST(TiffBook, AFileOfSeveralImagesIsRefusedBeforeAnyPageIsRead) {
    TiffLayout g4 =
        page(kind(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, 1200), 1, 80, 80);
    Book book;
    for (int p = 1; p <= 7; ++p) book.add("p" + std::to_string(p) + ".tif", test::tiffBytes(g4));
    g4.images = 3;
    book.add("p8.tif", test::tiffBytes(g4));
    for (const char* format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        const std::string dest = book.dir.sub(std::string("out-") + format);
        Quiet events;
        const JoinResult result = runJoin(book.request(dest, format), events);
        ASSERT_EQ(result.outcome, JoinOutcome::Refused);
        EXPECT_EQ(result.refusal->what, Refusal::SeveralImages);
        EXPECT_EQ(result.refusal->page, "p8.tif");
        EXPECT_NE(result.refusal->cause.find("holds 3 images"), std::string::npos)
            << result.refusal->cause;
        EXPECT_EQ(refusalText(*result.refusal),
                  "p8.tif には複数の画像が含まれています。1ファイルに1ページにしてください");
        EXPECT_TRUE(test::listDir(dest).empty());
    }
}

}  // namespace
}  // namespace fv
