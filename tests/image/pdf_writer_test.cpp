// PDF writer: the file's own structure (offsets, lengths, the PNG writer's image data embedded
// as it is), text strings, refusals; then spreads of every kind checked by outside tools (qpdf,
// pdfinfo, pdfimages, and the three renderers), each test failing when its tool is not
// installed.
#include "image/pdf_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/pixel_convert.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "test_support/bitmap_maker.h"
#include "test_support/icc_profile.h"
#include "test_support/page_files.h"
#include "test_support/pdf_page.h"
#include "test_support/pdf_render.h"
#include "test_support/png_builder.h"
#include "test_support/scratch_folder.h"

// Builds PDFs in memory from small pseudo-random bitmaps and checks them in two ways. The first
// group of tests parses the bytes directly: the cross-reference table is followed to each object,
// and dictionaries, lengths, page boxes and refusals are compared with exact text. The second
// group writes the same book to a scratch folder, starts command-line tools on it and compares
// what they report or draw with the source bitmaps. Both rest on page p + 1 being spread p,
// because pages are appended in list order, and on fixed random seeds that give the same pixels on
// each call.
extern char** environ;

namespace fv {
namespace {

using test::appendBitmapPage;
using test::Bytes;
using test::kBlue;
using test::kRed;
using test::makeBitmap;

// The seed fixes the pixels: the standard defines the sequence of mt19937, so a failing spread can
// be reproduced. At 8 bpp and below the table must have at least one entry, since its size is the
// divisor that keeps each index inside it.
Bitmap randomBitmap(std::int32_t w, std::int32_t h, int bpp, std::vector<Rgb> table,
                    unsigned seed) {
    Bitmap b = makeBitmap(w, h, bpp, std::move(table));
    std::mt19937 random(seed);
    // Counted from the bitmap, because the parameter has been moved from by now. With a table of
    // three entries the indices drawn are 0, 1 and 2, even though four bits could hold 15.
    const auto entries = static_cast<std::uint32_t>(b.format.colorTable.size());
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            test::setRaw(b, x, y, bpp <= 8 ? random() % entries : random());
    return b;
}

// One page of a test book. The name serves only to tell failures apart; the place in the vector
// decides the page number and the object numbers expected for it.
struct Spread {
    std::string name;
    Bitmap bitmap;
};

// One spread of each kind the writer meets, odd widths so that 1 and 4 bpp rows end inside a
// byte, and every size different so that a page cannot pass for another.
std::vector<Spread> spreadsOfEveryKind() {
    std::vector<Rgb> colours;
    std::mt19937 random(3);
    // Braces evaluate their elements from left to right, so the three draws of each colour fall to
    // its components in a fixed order and the table is the same in every run.
    for (int i = 0; i < 256; ++i)
        colours.push_back({std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
    std::vector<Spread> s;
    s.push_back({"24 bpp", randomBitmap(13, 5, 24, {}, 1)});
    s.push_back({"32 bpp", randomBitmap(9, 4, 32, {}, 2)});
    s.push_back({"16 bpp 5-6-5", randomBitmap(11, 3, 16, {}, 3)});
    // Flags that makeBitmap takes no argument for are set on the entry just pushed, so each such
    // line must stay directly below its own push_back.
    s.back().bitmap.format.hasMasks = true;
    s.push_back({"8 bpp palette", randomBitmap(10, 6, 8, colours, 4)});
    // A full grey ramp is the case that must come out as /DeviceGray with no palette in the file,
    // unlike the colour table of the same depth before it.
    s.push_back({"8 bpp grey table", randomBitmap(6, 7, 8, test::greyTable(256), 5)});
    // Three entries of sixteen: the rest of the indexed table is black.
    s.push_back({"4 bpp palette", randomBitmap(15, 4, 4, {kRed, kBlue, {1, 2, 3}}, 6)});
    s.push_back({"1 bpp black and white", randomBitmap(17, 5, 1, {kBlack, kWhite}, 7)});
    // Two colours that are neither black nor white keep this 1 bpp spread an indexed image; its
    // dictionary is compared whole as object 32, so its place as the eighth entry matters.
    s.push_back({"1 bpp red and blue, blue transparent", randomBitmap(19, 2, 1, {kRed, kBlue}, 8)});
    s.back().bitmap.format.transparent = true;
    s.back().bitmap.format.transparentColor = kBlue;
    s.push_back({"24 bpp, a transparent colour", randomBitmap(3, 8, 24, {}, 9)});
    s.back().bitmap.format.transparent = true;
    s.back().bitmap.format.transparentColor = {1, 2, 3};
    return s;
}

std::vector<Spread> only(Bitmap bitmap) {
    std::vector<Spread> s;
    s.push_back({"", std::move(bitmap)});
    return s;
}

// Gathers a whole file in memory, one page for each spread. The sink appends to a local vector by
// reference, so the result is complete only after finish() has written the table and trailer.
Bytes writePdf(const std::vector<Spread>& spreads, int dpi, const std::string& title = "Book") {
    Bytes out;
    PdfWriter pdf([&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); },
                  {title});
    for (const Spread& s : spreads) appendBitmapPage(pdf, s.bitmap, dpi);
    pdf.finish();
    // The writer's own count is what file offsets can be built on, so it is compared with the
    // bytes the sink really received.
    EXPECT_EQ(pdf.bytesWritten(), out.size());
    return out;
}

std::string text(const Bytes& b) {
    // Built from the iterator range, not from a C string, so zero bytes inside compressed data are
    // kept and positions in the string equal offsets in the file.
    return std::string(b.begin(), b.end());
}

// ---- The file itself --------------------------------------------------------------------------

// Every object the cross-reference table lists, as the text from its "N 0 obj" on.
std::map<int, std::string> objectsByXref(const std::string& pdf) {
    // Searched from the end, since compressed image data earlier in the file may hold any bytes.
    // The keyword and its newline take 10 characters, and stoul stops at the newline after the
    // number.
    const std::size_t startxref = pdf.rfind("startxref\n");
    EXPECT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::istringstream table(pdf.substr(xref + 5));
    int first = -1, count = 0;
    // The subsection header gives the first object number and the number of entries, the free
    // entry 0 included: a file of 39 objects reads "0 40".
    table >> first >> count;
    EXPECT_EQ(first, 0);
    // Eats the newline after the count. Without it each 20-byte read would start one byte early
    // and no entry would line up.
    table.get();
    std::map<int, std::string> objects;
    for (int i = 0; i < count; ++i) {
        char entry[21] = {};
        table.read(entry, 20);
        const std::string e(entry, 20);
        // An entry is ten offset digits, a space, five generation digits, then a space, the
        // letter, a space and a newline. Characters 10 and 16 to 19 are compared; the generation
        // digits are left out. Entry 0 is the head of the free list, hence its "f".
        EXPECT_EQ(e.substr(10, 1) + e.substr(16, 4), " " + std::string(i == 0 ? " f \n" : " n \n"))
            << i;
        if (i == 0) continue;
        // The ten digits have leading zeros, which stoul reads as decimal: "0000000015" is 15. The
        // object's own heading must stand at exactly that byte.
        const std::size_t at = std::stoul(e.substr(0, 10));
        const std::string head = std::to_string(i) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(at, head.size(), head), 0) << "object " << i << " at " << at;
        objects[i] = pdf.substr(at + head.size(), pdf.find("\nendobj\n", at) - at - head.size());
    }
    // /Size counts entry 0 too, so it is one more than the number of objects returned.
    EXPECT_NE(pdf.find("/Size " + std::to_string(count) + " "), std::string::npos);
    return objects;
}

// Object numbers are fixed by the order of writing: 1 is the catalog, 2 the page tree, 3 the
// document information, then four for each page. A change in that order shifts nearly every number
// expected below.
TEST(PdfWriter, EveryOffsetAndLengthHoldsAndTheImageDataIsThePngWritersOwn) {
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    const std::string pdf = text(writePdf(spreads, 150, "Été"));
    ASSERT_EQ(pdf.substr(0, 10), "%PDF-1.7\n%");
    // Four bytes of 128 or more in a comment on the second line mark the file as binary for
    // programs that would otherwise treat it as text. With the newline after them the header is 15
    // bytes long.
    for (int i = 10; i < 14; ++i) EXPECT_GE(static_cast<unsigned char>(pdf[i]), 128) << i;
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

    const std::map<int, std::string> objects = objectsByXref(pdf);
    // Nine spreads give 3 + 4 * 9 = 39 objects.
    ASSERT_EQ(objects.size(), 3 + 4 * spreads.size());
    EXPECT_EQ(objects.at(1),
              "<< /Type /Catalog /Pages 2 0 R\n"
              "/ViewerPreferences << /Duplex /DuplexFlipShortEdge /PrintScaling /None >> >>");
    // The title holds letters outside ASCII, so it is UTF-16 in hexadecimal after the mark FEFF:
    // 00C9, 0074, 00E9.
    EXPECT_EQ(objects.at(3), "<< /Title <FEFF00C9007400E9>\n/Producer (Folivane) >>");
    // Each page comes last of its four objects, so the first two are 4 + 3 = 7 and 8 + 3 = 11.
    EXPECT_NE(objects.at(2).find("/Count 9 /Kids [\n7 0 R 11 0 R"), std::string::npos);

    // Per page: the image, its length, the content stream, the page.
    for (std::size_t p = 0; p < spreads.size(); ++p) {
        SCOPED_TRACE(spreads[p].name);
        // For p = 1 the image is object 8, its length 9, the content stream 10 and the page 11.
        const int first = 4 + 4 * static_cast<int>(p), page = first + 3;
        EXPECT_NE(objects.at(page).find("/Parent 2 0 R"), std::string::npos);
        EXPECT_NE(objects.at(page).find("/XObject << /Im" + std::to_string(first) + " " +
                                        std::to_string(first) + " 0 R >>"),
                  std::string::npos);
        // The image stream: exactly the bytes that writePngImageData gives, Length after it.
        const std::string& image = objects.at(first);
        // The ten characters skipped are the dictionary's end, the stream keyword and their
        // newlines. The end is searched from the back, so image bytes that happen to spell the
        // keyword cannot cut the data short.
        const std::size_t start = image.find(">>\nstream\n") + 10;
        const std::size_t end = image.rfind("\nendstream");
        ASSERT_LT(start, end);
        const Bytes data = test::encodeToBytes(
            [](const Bitmap& b, const ByteSink& s) { writePngImageData(b, s); }, spreads[p].bitmap);
        EXPECT_EQ(image.substr(start, end - start), text(data));
        // The length stands in an object of its own because the sink can only append: the
        // dictionary has already gone out by the time the size of the compressed data is known.
        EXPECT_EQ(objects.at(first + 1), std::to_string(data.size()));
        EXPECT_NE(image.find("/Length " + std::to_string(first + 1) + " 0 R"), std::string::npos);
        const std::string& contents = objects.at(first + 2);
        const std::size_t drawn = contents.find("stream\n") + 7;
        // A content stream states its length directly in the dictionary, unlike the image, and it
        // must count exactly the bytes between the two keywords.
        EXPECT_NE(contents.find("<< /Length " +
                                std::to_string(contents.rfind("\nendstream") - drawn) + " >>"),
                  std::string::npos);
    }

    // The dictionaries of the three kinds of image, whole: truecolour, a palette, a grey ramp.
    const std::string& rgb = objects.at(4);
    EXPECT_EQ(rgb.substr(0, rgb.find("\nstream\n")),
              "<< /Type /XObject /Subtype /Image /Width 13 /Height 5 /BitsPerComponent 8\n"
              "/ColorSpace /DeviceRGB\n"
              "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 "
              "/Columns 13 >>\n/Length 5 0 R >>");
    // The eighth spread, 4 + 4 * 7 = 32, with its length in object 33. The 1 after /DeviceRGB is
    // the highest index, not the number of colours, and the hexadecimal table holds red, then
    // blue.
    const std::string& indexed = objects.at(4 + 4 * 7);
    EXPECT_EQ(indexed.substr(0, indexed.find("\nstream\n")),
              "<< /Type /XObject /Subtype /Image /Width 19 /Height 2 /BitsPerComponent 1\n"
              "/ColorSpace [/Indexed /DeviceRGB 1 <\nFF00000000FF\n>]\n"
              "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 1 "
              "/Columns 19 >>\n/Length 33 0 R >>");
    // The fifth spread, 4 + 4 * 4 = 20: a table that is an even grey ramp needs no palette, since
    // each index is already the grey value.
    const std::string& grey = objects.at(4 + 4 * 4);
    EXPECT_EQ(grey.substr(0, grey.find("\nstream\n")),
              "<< /Type /XObject /Subtype /Image /Width 6 /Height 7 /BitsPerComponent 8\n"
              "/ColorSpace /DeviceGray\n"
              "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 "
              "/Columns 6 >>\n/Length 21 0 R >>");
    // A transparent colour is drawn as the colour it is, as the spread file holds it.
    EXPECT_EQ(pdf.find("/Mask"), std::string::npos);
}

// A side is pixels * 72 / dpi points, written as the largest millionth strictly below that. An
// exact 72 becomes 71.999999, while 10.2857142857 is simply cut to 10.285714. A box even slightly
// too large would give one pixel more in a renderer that rounds up.
TEST(PdfWriter, PageSizeIsTheImageAtTheResolutionJustBelowTheExactPoints) {
    struct Case {
        std::int32_t width, height;
        int dpi;
        const char* box;
    };
    // In the last case 65535 * 72 / 1 = 4718520 points, and 4718520 / 14400 = 327.675 is rounded
    // up to a unit of 328. Both sides are divided by it: the height of 72 points becomes 72 / 328
    // = 0.219512.
    const Case cases[] = {
        {72, 144, 72, "[0 0 71.999999 143.999999]"},       // exact: one unit below
        {2480, 3508, 300, "[0 0 595.199999 841.919999]"},  // A4 at 300 dpi
        {1, 3, 7, "[0 0 10.285714 30.857142]"},            // 10.2857142857...
        // 4718520 pt: a user unit of 328 points brings it within 14,400 units.
        {65535, 1, 1, "[0 0 14385.731707 0.219512] /UserUnit 328"},
    };
    for (const Case& c : cases) {
        const std::string pdf =
            text(writePdf(only(makeBitmap(c.width, c.height, 1, {kBlack})), c.dpi));
        EXPECT_NE(pdf.find(std::string("/MediaBox ") + c.box), std::string::npos) << c.box;
        // Pixels drawn with row 0 at the top: flipped about the box's own height.
        const std::string box(c.box);
        // Skips the five characters "[0 0 " and stops at the bracket, so a /UserUnit behind the
        // box is left out; the height is what follows the space.
        const std::string sizes = box.substr(5, box.find(']') - 5);
        const std::string height = sizes.substr(sizes.find(' ') + 1);
        // The last two operands of cm are the shift, here 0 across and the full height up. It must
        // be the rounded height of the box, not the exact one. Finding it as text also requires
        // the content stream to be uncompressed.
        EXPECT_NE(pdf.find(" 0 " + height + " cm\n"), std::string::npos) << c.box;
    }
}

// Shows that addImage and appendPage, used separately, give the same bytes as appendBitmapPage, so
// compression can be done before the writer is involved.
TEST(PdfWriter, PagesAppendedFromDataCompressedElsewhereGiveTheSameFile) {
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    const Bytes direct = writePdf(spreads, 300);

    // As a run compresses on workers: each spread's data gathered first, then appended in any
    // pieces.
    Bytes out;
    PdfWriter pdf([&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); },
                  {"Book"});
    for (const Spread& s : spreads) {
        Bytes data;
        // The returned format is all that is carried over from the bitmap: pdfImageOf turns it
        // into the image's description, and its width and height give the page size and the drawn
        // area.
        const PngImageFormat format = writePngImageData(
            s.bitmap,
            [&data](const std::uint8_t* d, std::size_t n) { data.insert(data.end(), d, d + n); });
        // Pieces of 1, 3, 9, 27 bytes and so on start at 0, 1, 4, 13; the last is trimmed to what
        // is left. How the data is cut up must leave no trace in the file.
        const int image = pdf.addImage(pdfImageOf(format), [&data](const ByteSink& sink) {
            for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece *= 3)
                sink(data.data() + at, std::min(piece, data.size() - at));
        });
        // The resolution is left at its default. The comparison below is with a book written at
        // 300 dpi, so it holds only while that default is 300.
        PdfPage page;
        page.width = format.width;
        page.height = format.height;
        page.steps.push_back(PdfStep::draw(image, 0, 0, {0, 0, format.width, format.height}));
        pdf.appendPage(page);
    }
    pdf.finish();
    EXPECT_EQ(out, direct);
    EXPECT_EQ(pdf.pageCount(), static_cast<int>(spreads.size()));
}

// Printable ASCII stays a literal in parentheses, with brackets and backslashes escaped. Anything
// else turns the whole title into UTF-16, big-endian, in hexadecimal.
TEST(PdfWriter, TitlesArePdfTextStrings) {
    struct Case {
        const char* utf8;
        const char* token;
    };
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00. Malformed input is replaced byte by byte with FFFD, not refused: two bytes
    // of a cut character give two marks, and a three-byte encoded surrogate gives three.
    const Case cases[] = {
        {"", "()"},
        {"Book 1", "(Book 1)"},
        {"a(b)\\c", "(a\\(b\\)\\\\c)"},
        {"Été", "<FEFF00C9007400E9>"},
        {"日本", "<FEFF65E5672C>"},
        {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},  // U+1F600: a surrogate pair
        {"a\tb", "<FEFF006100090062>"},          // a control character: not a literal
        {"\xFF"
         "a",
         "<FEFFFFFD0061>"},                      // not UTF-8
        {"\xE6\x97", "<FEFFFFFDFFFD>"},          // cut inside a character
        {"\xC0\xAF", "<FEFFFFFDFFFD>"},          // overlong "/"
        {"\xED\xA0\x80", "<FEFFFFFDFFFDFFFD>"},  // a surrogate in UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(pdfTextString(c.utf8), c.token) << c.token;

    // No title: no /Title entry at all.
    const std::string pdf = text(writePdf(only(makeBitmap(1, 1, 24)), 300, ""));
    EXPECT_EQ(pdf.find("/Title"), std::string::npos);
}

TEST(PdfWriter, RefusesWhatWouldMakeABrokenFile) {
    const ByteSink discard = [](const std::uint8_t*, std::size_t) {};
    const Bitmap one = makeBitmap(2, 2, 24);
    // Returns the reason of the Failure that the call throws. If nothing is thrown the test is
    // marked failed, and Corrupt is returned because no check here expects it. Exceptions of other
    // types pass through.
    const auto reasonOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Failure& f) {
            return f.reason();
        }
        ADD_FAILURE() << "no failure";
        return Reason::Corrupt;
    };

    // One writer takes all the refusals up to its first good page, so a refusal that left
    // something behind would show in the byte count or in the calls after it. The first is
    // finish() with no page at all.
    PdfWriter empty(discard, {});
    EXPECT_EQ(reasonOf([&] { empty.finish(); }), Reason::Unsupported);
    PdfPage noDpi;
    noDpi.width = noDpi.height = 2;
    noDpi.dpi = 0;
    EXPECT_EQ(reasonOf([&] { empty.appendPage(noDpi); }), Reason::Unsupported);
    EXPECT_EQ(reasonOf([&] { appendBitmapPage(empty, makeBitmap(0, 2, 24), 300); }),
              Reason::Unsupported);
    // A palette one entry shorter than pdfImageOf made it; the image is otherwise sound, so only
    // the table's length can cause the refusal.
    PdfImage shortTable = pdfImageOf(pngImageFormat(makeBitmap(2, 2, 4, {kRed})));
    shortTable.palette.pop_back();
    EXPECT_EQ(reasonOf([&] { empty.addImage(shortTable, [](const ByteSink&) {}); }),
              Reason::Unsupported);
    // A colour key of one value a component (an index for an indexed image), within the bits.
    for (const auto& [bpp, key] : std::vector<std::pair<int, std::vector<std::uint16_t>>>{
             {24, {1, 2}}, {24, {1, 2, 256}}, {4, {16}}, {4, {1, 1, 1}}}) {
        PdfImage keyed = pdfImageOf(pngImageFormat(makeBitmap(2, 2, bpp, {kRed})));
        keyed.colourKey = key;
        EXPECT_EQ(reasonOf([&] { empty.addImage(keyed, [](const ByteSink&) {}); }),
                  Reason::Unsupported)
            << bpp << " bpp, " << key.size() << " values";
    }
    PdfPage noSuchImage;
    noSuchImage.width = noSuchImage.height = 2;
    // No image has been accepted by this writer, so the number 7 cannot name one.
    noSuchImage.steps.push_back(PdfStep::draw(7, 0, 0, {0, 0, 2, 2}));
    EXPECT_EQ(reasonOf([&] { empty.appendPage(noSuchImage); }), Reason::Unsupported);
    EXPECT_EQ(empty.bytesWritten(), 15u);  // the header alone
    // Refusals before anything was written leave the writer usable.
    appendBitmapPage(empty, one, 300);
    empty.finish();
    // Once finished, the writer takes neither another page nor a second finish(), since either
    // would put bytes behind the end of the file.
    EXPECT_EQ(reasonOf([&] { appendBitmapPage(empty, one, 300); }), Reason::Unsupported);
    EXPECT_EQ(reasonOf([&] { empty.finish(); }), Reason::Unsupported);

    // A sink that fails half-way leaves an incomplete file: every later call is refused.
    int calls = 0;
    // Only the fifth call throws; the sink would accept a sixth. The later FileWrite results must
    // therefore come from the writer's own memory of the failure, not from the sink failing again.
    PdfWriter failing(
        [&calls](const std::uint8_t*, std::size_t) {
            if (++calls == 5) throw Failure(Reason::FileWrite, "disk full");
        },
        {});
    EXPECT_EQ(reasonOf([&] { appendBitmapPage(failing, one, 300); }), Reason::FileWrite);
    EXPECT_EQ(reasonOf([&] { appendBitmapPage(failing, one, 300); }), Reason::FileWrite);
    EXPECT_EQ(reasonOf([&] { failing.finish(); }), Reason::FileWrite);
}

// A profile is carried only when it is sound: its header's size its length, 'acsp', a tag
// table and tags within it, a colour space of 1, 3 or 4 components.
TEST(PdfWriter, IccProfileComponentsOnlyForASoundProfile) {
    // Overwrites four bytes, big-endian as ICC profiles store numbers, in a fresh copy of the
    // sound profile, so each case differs from it in one field.
    const auto changed = [](std::size_t at, std::uint32_t v) {
        Bytes p = test::iccProfile();
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
        return p;
    };
    // Bytes 16 to 19 of the header hold the colour space as four characters, padded with a space
    // where the name is shorter, as in "Lab ".
    const auto space = [&](const char* s) {
        return changed(16, test::getBe32(reinterpret_cast<const std::uint8_t*>(s)));
    };
    const Bytes good = test::iccProfile();
    Bytes cut = good;
    cut.pop_back();
    Bytes longer = good;
    longer.push_back(0);
    const auto size = static_cast<std::uint32_t>(good.size());
    // Offsets follow the ICC layout: size at 0, colour space at 16, 'acsp' at 36, tag count at
    // 128, then entries of twelve bytes holding signature, offset and size. So 132 + 4 is the
    // first tag's offset and 132 + 8 its size. Zero components means the profile is not usable;
    // Lab gives zero although it has three channels.
    const struct Case {
        const char* what;
        Bytes profile;
        int components;
    } cases[] = {
        {"sound RGB", good, 3},
        {"GRAY", space("GRAY"), 1},
        {"CMYK", space("CMYK"), 4},
        {"Lab", space("Lab "), 0},
        {"cut a byte short", cut, 0},
        {"a byte after its size", longer, 0},
        {"size field one more", changed(0, size + 1), 0},
        {"no acsp", changed(36, 0x61637370 ^ 1), 0},
        {"no tags", changed(128, 0), 0},
        {"more tags than the bytes hold", changed(128, 0x10000000), 0},
        {"a tag past the end", changed(132 + 8, size), 0},
        {"a tag inside the header", changed(132 + 4, 100), 0},
        {"the header alone", Bytes(good.begin(), good.begin() + 128), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(iccProfileComponents(c.profile), c.components) << c.what;
}

// An image's profile is an ICCBased colour space (an array naming the profile's stream, which
// has /N and /Alternate), written once for every image that carries the same profile.
TEST(PdfWriter, ProfilesAreIccBasedSpacesWrittenOnce) {
    Bytes out;
    PdfWriter pdf([&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); },
                  {});
    PdfImage image;
    image.width = 1;
    image.height = 1;
    image.iccProfile = test::iccProfile();
    // One row of a single RGB pixel: the filter byte 0, then the components 1, 2, 3.
    const Bytes rows = test::zlibCompress({0, 1, 2, 3});
    const auto data = [&rows](const ByteSink& sink) { sink(rows.data(), rows.size()); };
    const int a = pdf.addImage(image, data), b = pdf.addImage(image, data);
    // A palette makes the third image an indexed one. The profile then describes the palette's
    // colours and moves inside the /Indexed array as its base space, but must still be the shared
    // stream.
    image.palette.assign(256, kRed);
    const int c = pdf.addImage(image, data);
    // Each image gets a page, which also gives the writer the page without which finish() refuses.
    for (const int id : {a, b, c}) {
        PdfPage page;
        page.width = page.height = 72;
        page.dpi = 72;
        page.steps.push_back(PdfStep::draw(id, 0, 0, {0, 0, 72, 72}));
        pdf.appendPage(page);
    }
    pdf.finish();
    const std::map<int, std::string> objects = objectsByXref(text(out));
    int profiles = 0;
    for (const auto& [number, object] : objects) {
        // rfind with position 0 can match only at the start, so this keeps just the objects that
        // begin with the profile's dictionary. 308 is the length of the test profile.
        if (object.rfind("<< /N 3 /Alternate /DeviceRGB /Length 308 >>", 0) != 0) continue;
        ++profiles;
        const std::string space = "[/ICCBased " + std::to_string(number) + " 0 R]";
        for (const auto& [other, image] : objects)
            if (image.find("/Subtype /Image") != std::string::npos)
                EXPECT_NE(image.find(space), std::string::npos) << image;
    }
    EXPECT_EQ(profiles, 1);
    const std::string all = text(out);
    EXPECT_NE(all.find("/ColorSpace [/Indexed [/ICCBased "), std::string::npos);
    // Three mentions, one for each image: two direct colour spaces and one inside /Indexed. A page
    // or a second dictionary naming the profile would raise the count.
    std::size_t named = 0;
    for (std::size_t at = all.find("[/ICCBased "); at != std::string::npos;
         at = all.find("[/ICCBased ", at + 1))
        ++named;
    EXPECT_EQ(named, 3u);
}

// ---- Outside tools ----------------------------------------------------------------------------

bool installed(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

constexpr const char* kMissing = " is not installed (scripts/setup.sh installs it)";

struct ToolRun {
    // Stays -1 when the tool could not be started, could not be waited for or was ended by a
    // signal. No exit code is negative, so this cannot pass for a result.
    int status = -1;
    std::string out;
};

// Runs a tool from PATH in the scratch folder's files, its output gathered from a file; a tool
// that is not installed fails the test.
ToolRun run(const test::ScratchFolder& scratch, std::vector<std::string> argv) {
    const std::string outPath = scratch / "tool-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file, not a pipe, so a tool that prints a lot cannot block while its parent
    // waits. The file is reused by each run in the folder, and O_TRUNC clears what the previous
    // one left.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers lead into the strings of argv, which is taken by value so that they are
    // writable and live until the tool has ended. The list must close with a null pointer.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    ToolRun r;
    if (posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read only after waitpid has returned, when the tool has written all its output.
    r.out = text(test::readFile(outPath));
    return r;
}

// A newline at the end adds no empty last line, so line counts can be compared directly; blank
// lines in between are kept.
std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The book of every kind at `dpi`, written into the scratch folder.
std::string writeBook(const test::ScratchFolder& scratch, const std::vector<Spread>& spreads,
                      int dpi) {
    // The path is the same for every call in one folder, so a new book replaces the last one. A
    // tool must have finished with a book before the next is written.
    const std::string path = scratch / "booklet.pdf";
    test::writeFile(path, writePdf(spreads, dpi, "Été 日本 (1)"));
    return path;
}

// Resolutions whose page sizes in points are whole, finite decimals and endless ones.
constexpr int kResolutions[] = {300, 96, 7};

TEST(PdfWriterTools, QpdfFindsNoFault) {
    ASSERT_TRUE(installed("qpdf")) << "qpdf" << kMissing;
    const test::ScratchFolder scratch;
    for (const int dpi : kResolutions) {
        // The arguments are evaluated before run() starts, so the book is on disk by the time the
        // tool opens it.
        const ToolRun r =
            run(scratch, {"qpdf", "--check", writeBook(scratch, spreadsOfEveryKind(), dpi)});
        EXPECT_EQ(r.status, 0) << dpi << " dpi:\n" << r.out;
        EXPECT_NE(r.out.find("No syntax or stream encoding errors"), std::string::npos) << r.out;
    }
}

TEST(PdfWriterTools, PdfinfoGivesThePagesTheirSizeInPointsAndTheTitle) {
    ASSERT_TRUE(installed("pdfinfo")) << "pdfinfo" << kMissing;
    const test::ScratchFolder scratch;
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    for (const int dpi : kResolutions) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // A page range makes pdfinfo print a size line for each page instead of one for the whole
        // document; 100 is simply beyond the last page. UTF-8 output is needed to compare the
        // title.
        const ToolRun r = run(scratch, {"pdfinfo", "-enc", "UTF-8", "-f", "1", "-l", "100",
                                        writeBook(scratch, spreads, dpi)});
        ASSERT_EQ(r.status, 0);
        std::vector<std::pair<double, double>> sizes;
        std::map<std::string, std::string> fields;
        for (const std::string& line : linesOf(r.out)) {
            double w = 0, h = 0;
            int page = 0;
            // A space in the format matches any run of spaces. The line "Pages: 9" fails at %d,
            // because an "s" follows "Page", and so falls through to the named fields.
            if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &page, &w, &h) == 3)
                sizes.emplace_back(w, h);
            else if (const std::size_t colon = line.find(':'); colon != std::string::npos)
                fields[line.substr(0, colon)] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        EXPECT_EQ(fields["Pages"], std::to_string(spreads.size()));
        EXPECT_EQ(fields["Title"], "Été 日本 (1)");
        EXPECT_EQ(fields["Producer"], "Folivane");
        EXPECT_EQ(fields["PDF version"], "1.7");
        ASSERT_EQ(sizes.size(), spreads.size());
        for (std::size_t p = 0; p < spreads.size(); ++p) {
            // The tolerance leaves room for the box being up to a millionth of a point short: 13
            // pixels at 300 dpi are 3.12 points, written as 3.119999.
            EXPECT_NEAR(sizes[p].first, spreads[p].bitmap.width * 72.0 / dpi, 0.001) << p;
            EXPECT_NEAR(sizes[p].second, spreads[p].bitmap.height * 72.0 / dpi, 0.001) << p;
        }
    }
}

TEST(PdfWriterTools, PdfimagesListsOneImagePerPageAtTheSpreadsSizeDepthAndColourSpace) {
    ASSERT_TRUE(installed("pdfimages")) << "pdfimages" << kMissing;
    const test::ScratchFolder scratch;
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    const ToolRun r = run(scratch, {"pdfimages", "-list", writeBook(scratch, spreads, 300)});
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> lines = linesOf(r.out);
    // The exact count also rules out masks, which pdfimages would list on lines of their own.
    ASSERT_EQ(lines.size(), 2 + spreads.size()) << r.out;  // two heading lines
    for (std::size_t p = 0; p < spreads.size(); ++p) {
        SCOPED_TRACE(spreads[p].name);
        std::istringstream row(lines[2 + p]);
        std::size_t page = 0;
        std::string num, type, colour;
        int width = 0, height = 0, components = 0, bits = 0;
        row >> page >> num >> type >> width >> height >> colour >> components >> bits;
        const Bitmap& b = spreads[p].bitmap;
        const bool palette = b.format.bpp <= 8;
        // Asks the writer's own conversion whether the table counts as grey. Grey is tested before
        // palette below, because a grey spread has 8 bits or fewer as well and would match both.
        const bool grey = pdfImageOf(pngImageFormat(b)).colors == PdfColors::Gray;
        EXPECT_EQ(page, p + 1);
        EXPECT_EQ(type, "image");
        EXPECT_EQ(width, b.width);
        EXPECT_EQ(height, b.height);
        EXPECT_EQ(colour, grey ? "gray" : palette ? "index" : "rgb");
        EXPECT_EQ(components, palette ? 1 : 3);
        // Indexed and grey images keep the depth of the bitmap. The 16, 24 and 32 bpp spreads all
        // become three components of 8 bits.
        EXPECT_EQ(bits, palette ? b.format.bpp : 8);
    }
}

TEST(PdfWriterTools, PdfimagesGivesBackEverySpreadsPixels) {
    ASSERT_TRUE(installed("pdfimages")) << "pdfimages" << kMissing;
    const test::ScratchFolder scratch;
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    const std::string book = writeBook(scratch, spreads, 300);
    ASSERT_EQ(run(scratch, {"pdfimages", "-png", book, scratch / "image"}).status, 0);
    for (std::size_t p = 0; p < spreads.size(); ++p) {
        SCOPED_TRACE(spreads[p].name);
        char name[32];
        // pdfimages numbers its files from 000 in page order, so the number is the spread's index,
        // not its page.
        std::snprintf(name, sizeof name, "image-%03zu.png", p);
        const Bitmap& want = spreads[p].bitmap;
        const Bitmap got = readPng(test::readFile(scratch / name));
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        // pdfimages gives a 1-bit indexed image as black and white (the lighter entry white):
        // its bits must be the spread's indices, one colour for each.
        std::map<std::uint32_t, Rgb> colourOfIndex;
        for (std::int32_t y = 0; y < want.height; ++y)
            for (std::int32_t x = 0; x < want.width; ++x) {
                const Rgb colour = pixelColor(got, x, y);
                if (want.format.bpp == 1) {
                    // emplace keeps an entry that is already there: the first pixel of each index
                    // sets the colour, and every later pixel of that index must show the same one.
                    const auto [it, added] =
                        colourOfIndex.emplace(test::rawPixel(want, x, y), colour);
                    ASSERT_EQ(it->second, colour) << x << "," << y;
                } else {
                    ASSERT_EQ(colour, pixelColor(want, x, y)) << x << "," << y;
                }
            }
        if (want.format.bpp == 1) {
            // Both indices occur in the fixed random pixels. With two entries present, the lookups
            // by 0 and 1 find them and insert nothing, and different colours show that the two
            // have not been merged.
            ASSERT_EQ(colourOfIndex.size(), 2u);
            EXPECT_NE(colourOfIndex[0], colourOfIndex[1]);
        }
    }
}

TEST(PdfWriterTools, PdftoppmRendersEachPageAtTheSpreadsPixelSize) {
    ASSERT_TRUE(installed("pdftoppm")) << "pdftoppm" << kMissing;
    const test::ScratchFolder scratch;
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    for (const int dpi : kResolutions) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // The resolution is part of the prefix, so the pages of one round are not overwritten by
        // the next.
        const std::string prefix = scratch / ("render-" + std::to_string(dpi));
        ASSERT_EQ(run(scratch, {"pdftoppm", "-r", std::to_string(dpi), "-png",
                                writeBook(scratch, spreads, dpi), prefix})
                      .status,
                  0);
        // pdftoppm numbers the pages with as many digits as the last one has.
        const std::size_t digits = std::to_string(spreads.size()).size();
        for (std::size_t p = 0; p < spreads.size(); ++p) {
            std::string number = std::to_string(p + 1);
            // Nine pages need one digit, so nothing is added; with ten, page 1 would be looked for
            // as "01".
            number.insert(0, digits - number.size(), '0');
            const Bytes png = test::readFile(prefix + "-" + number + ".png");
            // A PNG starts with 8 bytes of signature, then 4 of chunk length and 4 of chunk name,
            // so the width is at byte 16 and the height at 20. The check for 24 bytes keeps both
            // reads inside the file.
            ASSERT_GE(png.size(), 24u);
            EXPECT_EQ(test::getBe32(&png[16]), static_cast<std::uint32_t>(spreads[p].bitmap.width))
                << spreads[p].name;
            EXPECT_EQ(test::getBe32(&png[20]), static_cast<std::uint32_t>(spreads[p].bitmap.height))
                << spreads[p].name;
        }
    }
}

// Every page drawn by poppler, Ghostscript and MuPDF at the book's resolution is the spread's
// pixels exactly (the transparent colours included: nothing is masked in a bitmap's page).
TEST(PdfWriterTools, EveryEngineDrawsEachPageAsTheSpreadsPixels) {
    const test::ScratchFolder scratch;
    const std::vector<Spread> spreads = spreadsOfEveryKind();
    std::vector<test::ExpectedPage> pages;
    for (const Spread& s : spreads) pages.push_back({test::rgbImageOf(s.bitmap), {}});
    // MuPDF draws a page below a point a side as one point square: 72 dpi keeps every spread
    // above it.
    for (const int dpi : {72, 7}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const std::string folder = scratch.sub("render-" + std::to_string(dpi));
        // The range is evaluated once, so the book is written and rendered a single time for each
        // resolution. Each fault is then reported on its own and the loop goes on, so one bad page
        // does not hide the others.
        for (const std::string& fault :
             test::renderFaults(writeBook(scratch, spreads, dpi), dpi, pages, folder))
            ADD_FAILURE() << fault;
    }
}

}  // namespace
}  // namespace fv
