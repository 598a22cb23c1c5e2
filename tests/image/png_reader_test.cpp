// PNG reader tests on files built in code: page formats and attributes, pixel values, chunk
// rules, the five filters, Adam7, IDAT splits, and hostile files that must fail cleanly.
#include "image/png_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "common/failure.h"
#include "fuzz/page_invariants.h"
#include "test_support/png_builder.h"

namespace fv {
namespace {

using test::Bytes;
using test::makePng;
using test::PngBuilder;
using test::PngHeader;

// nullopt when the read succeeds.
std::optional<Reason> outcome(const Bytes& png, const PngReadOptions& options = {}) {
    // Only Failure is turned into a result. Another exception type leaves this function and fails
    // the calling test, so a reader that throws something else is noticed.
    try {
        readPng(png, options);
    } catch (const Failure& f) {
        return f.reason();
    }
    return std::nullopt;
}

// Comparing these texts instead of the optionals makes a failed expectation readable, and keeps
// "reads" distinct from a failure whose reason has the value 0.
std::string describe(std::optional<Reason> r) {
    return r ? "fails with reason " + std::to_string(static_cast<int>(*r)) : "reads";
}

Bytes be32(std::uint32_t v) {
    Bytes b;
    test::putBe32(b, v);
    return b;
}

// The chunk stores gamma times 100000, so gama(100000) stands for a gamma of 1.0.
Bytes gama(std::uint32_t v) {
    return be32(v);
}

// Colour of a pixel as the page shows it (32 bpp: the stored, premultiplied bytes).
Rgb colorAt(const Bitmap& page, int x, int y = 0) {
    // Pixels are unpacked here by hand, without the library's own conversion, so a fault there
    // cannot hide one in the reader. The leftmost pixel sits in a byte's highest bits, and direct
    // colours are stored blue first. An index past the colour table throws from at() instead of
    // giving a colour.
    const std::uint8_t* row = page.row(y);
    switch (page.format.bpp) {
        case 1:
            return page.format.colorTable.at((row[x / 8] >> (7 - x % 8)) & 1);
        case 4:
            return page.format.colorTable.at((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
        case 8:
            return page.format.colorTable.at(row[x]);
        case 24:
            return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        default:
            return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    }
}

// Gives the stored index without looking it up, which also works for indices past the table. It is
// meant for pages of 8 bpp or less.
int indexAt(const Bitmap& page, int x, int y = 0) {
    const std::uint8_t* row = page.row(y);
    if (page.format.bpp == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (page.format.bpp == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    return row[x];
}

// The size and stride checks are ASSERTs because the final memcmp reads both buffers over a's byte
// size, which is sound only when the layouts agree. That comparison takes in row padding too, so
// two pages with equal pixels but different padding bytes count as different.
void expectSameBitmap(const Bitmap& a, const Bitmap& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.format.bpp, b.format.bpp);
    EXPECT_EQ(a.format.colorTable, b.format.colorTable);
    EXPECT_EQ(a.format.alpha, b.format.alpha);
    EXPECT_EQ(a.format.transparent, b.format.transparent);
    EXPECT_EQ(a.format.transparentColor, b.format.transparentColor);
    EXPECT_EQ(a.format.ownPalette, b.format.ownPalette);
    ASSERT_EQ(a.stride, b.stride);
    EXPECT_EQ(0, std::memcmp(a.pixels.get(), b.pixels.get(), a.byteSize()));
}

// The limit applies to whole bytes, not to samples: at low depths one byte packs several indices.
// A limit of 0 gives zero rows, and so index 0 in every pixel. A fixed seed makes the rows
// repeatable.
std::vector<Bytes> randomRows(const PngHeader& h, unsigned seed, int maxIndex = 255) {
    std::mt19937 rng(seed);
    std::vector<Bytes> rows(h.height, Bytes(h.rowBytes()));
    for (Bytes& row : rows)
        for (auto& b : row) b = static_cast<std::uint8_t>(rng() % (maxIndex + 1));
    return rows;
}

// Entry i is the grey 7 i modulo 256. As 7 is odd, even 256 entries are all different, so a wrong
// index always shows as a wrong colour.
Bytes greyPalette(int entries) {
    Bytes p;
    for (int i = 0; i < entries; ++i) p.insert(p.end(), 3, static_cast<std::uint8_t>(i * 7));
    return p;
}

// ---- Page format and attributes -------------------------------------------------------------

TEST(PngReader, PageFormatAndAttributesFollowColourTypeAndTransparency) {
    // The sizes expected here describe two separate lists: colorTable, which indexed pixels look
    // up, and ownPalette, which the page carries beside direct-colour pixels.
    struct Case {
        const char* name;
        std::uint8_t colorType, depth;
        std::optional<Bytes> plte, trns;
        int bpp;
        bool alpha, transparent;
        std::size_t tableSize, ownPaletteSize;
    };
    const Bytes pal2 = greyPalette(2), pal3 = greyPalette(3), pal256 = greyPalette(256);
    // For palette images the choice depends on how many tRNS bytes differ from 255. Exactly one
    // keeps the page indexed and marks it transparent, as with {255, 0} or {9}. None or several
    // turn it into a 32 bpp page with alpha, so even an empty tRNS does that while a missing one
    // does not. Two-bit images are stored at 4 bpp: grey then gets a full table of 16, a palette
    // keeps its PLTE count.
    const Case cases[] = {
        {"grey 1", 0, 1, {}, {}, 1, false, false, 2, 0},
        {"grey 2", 0, 2, {}, {}, 4, false, false, 16, 0},
        {"grey 4", 0, 4, {}, {}, 4, false, false, 16, 0},
        {"grey 8", 0, 8, {}, {}, 24, false, false, 0, 256},
        {"grey 16", 0, 16, {}, {}, 24, false, false, 0, 256},
        {"grey 8 with tRNS", 0, 8, {}, Bytes{0, 5}, 24, false, true, 0, 256},
        {"RGB 8", 2, 8, {}, {}, 24, false, false, 0, 0},
        {"RGB 16 with tRNS", 2, 16, {}, Bytes(6, 1), 24, false, true, 0, 0},
        {"RGB 8 with a suggested palette", 2, 8, pal3, {}, 24, false, false, 0, 0},
        {"palette 1", 3, 1, pal2, {}, 1, false, false, 2, 0},
        {"palette 1, longer PLTE cut to 2", 3, 1, pal3, {}, 1, false, false, 2, 0},
        {"palette 2, table kept at PLTE count", 3, 2, pal3, {}, 4, false, false, 3, 0},
        {"palette 4", 3, 4, pal3, {}, 4, false, false, 3, 0},
        {"palette 8", 3, 8, pal256, {}, 8, false, false, 256, 0},
        {"palette, one tRNS entry 0", 3, 8, pal3, Bytes{255, 0}, 8, false, true, 3, 0},
        {"palette, one tRNS entry 9", 3, 4, pal3, Bytes{9}, 4, false, true, 3, 0},
        {"palette, tRNS all 255", 3, 8, pal3, Bytes{255, 255}, 32, true, false, 0, 3},
        {"palette, empty tRNS", 3, 2, pal3, Bytes{}, 32, true, false, 0, 3},
        {"palette, two tRNS entries 0", 3, 1, pal2, Bytes{0, 0}, 32, true, false, 0, 2},
        {"grey alpha 8", 4, 8, {}, {}, 32, true, false, 0, 256},
        {"grey alpha 16", 4, 16, {}, {}, 32, true, false, 0, 256},
        {"RGBA 8", 6, 8, {}, {}, 32, true, false, 0, 0},
        {"RGBA 16, tRNS ignored", 6, 16, {}, Bytes{0, 0}, 32, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PngHeader h{3, 2, c.depth, c.colorType};
        std::vector<std::pair<std::string, Bytes>> chunks;
        // PLTE goes in before tRNS, the order the PNG standard demands.
        if (c.plte) chunks.emplace_back("PLTE", *c.plte);
        if (c.trns) chunks.emplace_back("tRNS", *c.trns);
        // Zero rows keep each palette index at 0, inside even the shortest PLTE. A larger index
        // could be refused on the alpha pages and hide the format under test.
        const Bitmap page = readPng(makePng(h, randomRows(h, 1, 0), chunks));
        EXPECT_EQ(page.width, 3);
        EXPECT_EQ(page.height, 2);
        EXPECT_EQ(page.format.bpp, c.bpp);
        EXPECT_EQ(page.format.alpha, c.alpha);
        EXPECT_EQ(page.format.transparent, c.transparent);
        EXPECT_EQ(page.format.colorTable.size(), c.tableSize);
        EXPECT_EQ(page.format.ownPalette.size(), c.ownPaletteSize);
        EXPECT_FALSE(page.format.hasMasks);
        EXPECT_EQ(page.format.masks, BitMasks{});
        EXPECT_FALSE(page.format.coreHeader);
        EXPECT_EQ(page.format.xPelsPerMeter, 0);
        EXPECT_EQ(page.format.yPelsPerMeter, 0);
        EXPECT_EQ(page.fillColor, kWhite);  // the caller's business
        EXPECT_FALSE(page.hasSurface);
        EXPECT_EQ(page.stride, rowStride(3, c.bpp));
    }
}

// ---- Pixel values -------------------------------------------------------------------------

struct PixelCase {
    const char* name;
    PngHeader header;
    // These are written in the order listed, ahead of the image data.
    std::vector<std::pair<std::string, Bytes>> chunks;
    Bytes row;                         // the one raw row
    std::vector<Rgb> colors;           // expected page colours, left to right
    std::vector<std::uint8_t> fourth;  // 32 bpp: expected fourth bytes
    // Empty means that the page must not be marked transparent; the test checks the flag in both
    // directions.
    std::optional<Rgb> transparentColor = {};
};

// Follows single rows through the whole reader to exact colours. The steps have a fixed order:
// 16-bit samples are cut to their high byte, gamma is applied, and then the colour is multiplied
// by alpha.
TEST(PngReader, PixelValues) {
    // Gamma 1.0 maps v to 255 (v/255)^(1/2.2), so 128 becomes 186. RGBA multiplies by a/255 and
    // rounds: 200 at alpha 128 is 100.4, stored as 100. A palette uses (a v + 255) / 256 instead:
    // 2 at alpha 129 is 513 / 256, cut to 2, where grey alpha gives 1 for the same numbers. The
    // fourth byte holds alpha for colour types 4 and 6, but 0 for palettes.
    const PixelCase cases[] = {
        {"2-bit grey: v is grey 85 v, sample 3 is 255 everywhere",
         {8, 1, 2, 0},
         {},
         {0x1B, 0xFF},
         {{0, 0, 0},
          {85, 85, 85},
          {170, 170, 170},
          {255, 255, 255},
          {255, 255, 255},
          {255, 255, 255},
          {255, 255, 255},
          {255, 255, 255}},
         {}},
        {"1-bit grey is black and white",
         {3, 1, 1, 0},
         {},
         {0xA0},
         {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
         {}},
        {"4-bit grey", {2, 1, 4, 0}, {}, {0x0F}, {{0, 0, 0}, {255, 255, 255}}, {}},
        {"gAMA 100000 reads 128 as 186",
         {2, 1, 8, 0},
         {{"gAMA", gama(100000)}},
         {128, 255},
         {{186, 186, 186}, {255, 255, 255}},
         {}},
        {"gAMA 0 changes nothing", {1, 1, 8, 0}, {{"gAMA", gama(0)}}, {128}, {{128, 128, 128}}, {}},
        {"gAMA of the wrong length is ignored",
         {1, 1, 8, 0},
         {{"gAMA", Bytes{0, 1, 0x86, 0xA0, 0}}},
         {128},
         {{128, 128, 128}},
         {}},
        {"gAMA acts on 4-bit grey's table",
         {1, 1, 4, 0},
         {{"gAMA", gama(100000)}},
         {0x80},
         {{192, 192, 192}},
         {}},  // sample 8: grey g(17 * 8) = g(136)
        {"16-bit grey keeps the high byte",
         {1, 1, 16, 0},
         {},
         {0x12, 0xFF},
         {{0x12, 0x12, 0x12}},
         {}},
        {"16-bit RGB keeps the high bytes",
         {1, 1, 16, 2},
         {},
         {0x12, 0xFF, 0x34, 0x00, 0xFF, 0xFF},
         {{0x12, 0x34, 0xFF}},
         {}},
        {"RGB through gamma",
         {1, 1, 8, 2},
         {{"gAMA", gama(100000)}},
         {128, 0, 255},
         {{186, 0, 255}},
         {}},
        {"RGBA over black",
         {3, 1, 8, 6},
         {},
         {200, 100, 50, 128, 9, 8, 7, 0, 9, 8, 7, 255},
         {{100, 50, 25}, {0, 0, 0}, {9, 8, 7}},
         {128, 0, 255}},
        {"16-bit RGBA over black",
         {1, 1, 16, 6},
         {},
         {200, 0xFF, 100, 0xFF, 50, 0xFF, 128, 0xFF},
         {{100, 50, 25}},
         {128}},
        {"RGBA colour through gamma, then blended",
         {1, 1, 8, 6},
         {{"gAMA", gama(100000)}},
         {128, 128, 128, 255},
         {{186, 186, 186}},
         {255}},
        {"grey alpha 2 at 129 reads 1", {1, 1, 8, 4}, {}, {2, 129}, {{1, 1, 1}}, {129}},
        {"grey alpha ignores gamma",
         {1, 1, 16, 4},
         {{"gAMA", gama(100000)}},
         {128, 0, 255, 0},
         {{128, 128, 128}},
         {255}},
        {"palette 2 at tRNS 129 reads 2, fourth byte 0",
         {2, 1, 8, 3},
         {{"PLTE", {2, 2, 2, 200, 100, 50}}, {"tRNS", {129, 0}}},
         {0, 1},
         {{2, 2, 2}, {0, 0, 0}},
         {0, 0}},
        {"palette with tRNS all 255 keeps its colours",
         {3, 1, 2, 3},
         {{"PLTE", {10, 20, 30, 255, 255, 255, 0, 1, 2}}, {"tRNS", {255}}},
         {0x24},
         {{10, 20, 30}, {0, 1, 2}, {255, 255, 255}},
         {0, 0, 0}},
        {"palette through gamma",
         {1, 1, 1, 3},
         {{"gAMA", gama(100000)}, {"PLTE", {128, 0, 255}}},
         {0x00},
         {{186, 0, 255}},
         {}},
        {"grey tRNS: transparent grey through the table",
         {1, 1, 8, 0},
         {{"gAMA", gama(100000)}, {"tRNS", {0, 128}}},
         {128},
         {{186, 186, 186}},
         {},
         Rgb{186, 186, 186}},
        {"2-bit grey tRNS",
         {1, 1, 2, 0},
         {{"tRNS", {0, 2}}},
         {0x80},
         {{170, 170, 170}},
         {},
         Rgb{170, 170, 170}},
        {"16-bit RGB tRNS by high bytes",
         {1, 1, 16, 2},
         {{"tRNS", {1, 2, 3, 4, 5, 6}}},
         {0, 0, 0, 0, 0, 0},
         {{0, 0, 0}},
         {},
         Rgb{1, 3, 5}},
        {"palette tRNS 0: that entry's colour",
         {2, 1, 8, 3},
         {{"gAMA", gama(100000)}, {"PLTE", {1, 2, 3, 128, 0, 255}}, {"tRNS", {255, 0}}},
         {0, 1},
         {{21, 28, 34}, {186, 0, 255}},
         {},
         Rgb{186, 0, 255}},
        {"palette, single tRNS entry not 0: black",
         {1, 1, 8, 3},
         {{"PLTE", {1, 2, 3, 4, 5, 6}}, {"tRNS", {255, 7}}},
         {0},
         {{1, 2, 3}},
         {},
         kBlack},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap page = readPng(makePng(c.header, {c.row}, c.chunks));
        ASSERT_EQ(page.width, static_cast<int>(c.header.width));
        // The loop runs over the expected colours, not the page width, so a case must list one
        // colour per pixel to cover its row.
        for (std::size_t x = 0; x < c.colors.size(); ++x)
            EXPECT_EQ(colorAt(page, int(x)), c.colors[x]) << x;
        // Cases that leave this list empty skip the check, which matters because the offset 4 x +
        // 3 fits 32 bpp pages alone.
        for (std::size_t x = 0; x < c.fourth.size(); ++x)
            EXPECT_EQ(page.row(0)[4 * x + 3], c.fourth[x]) << x;
        EXPECT_EQ(page.format.transparent, c.transparentColor.has_value());
        if (c.transparentColor) EXPECT_EQ(page.format.transparentColor, *c.transparentColor);
    }
}

// The stored 45455 gives 0.45455 x 2.2 = 1.00001, so the exponent is not exactly 1. Over 8-bit
// values the shift stays far below half a step, and rounding must bring each grey back to itself.
TEST(PngReader, GammaNearOneOverTwoPointTwoIsTheIdentity) {
    const PngHeader h{256, 1, 8, 0};
    Bytes row(256);
    for (int i = 0; i < 256; ++i) row[i] = static_cast<std::uint8_t>(i);
    const Bitmap page = readPng(makePng(h, {row}, {{"gAMA", gama(45455)}}));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(colorAt(page, i).g, i);
}

// The byte 0x1B holds the indices 0, 1, 2 and 3, while PLTE has two entries. An indexed page can
// store 2 and 3 as they are; a page with alpha needs a real colour for each pixel, and there the
// same mistake is reported as Corrupt. The indices are read with indexAt because colorAt would
// throw.
TEST(PngReader, PaletteIndexPastThePlteIsKeptWithoutAlpha) {
    const PngHeader h{4, 1, 2, 3};
    const Bitmap page = readPng(makePng(h, {{0x1B}}, {{"PLTE", {1, 1, 1, 2, 2, 2}}}));
    ASSERT_EQ(page.format.bpp, 4);
    EXPECT_EQ(page.format.colorTable.size(), 2u);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(indexAt(page, x), x);
}

TEST(PngReader, RowPaddingIsZero) {
    // 5 pixels at 4 bpp: the last nibble and the two bytes after it must be zero.
    const PngHeader h{5, 2, 4, 0};
    // Both rows end in a byte whose low nibble, F, is padding in the file. The reader must clear
    // it and not copy the byte whole, so 0xFF becomes 0xF0 and 0x5F becomes 0x50.
    const Bitmap page = readPng(makePng(h, {{0xFF, 0xFF, 0xFF}, {0x12, 0x34, 0x5F}}));
    ASSERT_EQ(page.stride, 4u);
    EXPECT_EQ(page.row(0)[2], 0xF0);
    EXPECT_EQ(page.row(0)[3], 0);
    EXPECT_EQ(page.row(1)[2], 0x50);
}

// ---- Chunk rules -----------------------------------------------------------------------------

// A 2 x 2 grey image with `extra` chunks after IHDR, CRCs as given.
Bytes greyWith(const std::vector<std::tuple<std::string, Bytes, bool>>& extra) {
    const PngHeader h{2, 2, 8, 0};
    PngBuilder b;
    b.ihdr(h);
    // The extra chunks stand before the image data, so the reader has to get past them to reach
    // the pixels.
    for (const auto& [type, data, goodCrc] : extra) b.chunk(type, data, goodCrc);
    return b.idat(test::zlibCompress(test::scanlines(h, {{1, 2}, {3, 4}}))).iend().bytes;
}

// Each file is read with the default options and, where its fault lies in a CRC or is no fault at
// all, again with CRC checks off.
TEST(PngReader, ChunkRules) {
    struct Case {
        const char* name;
        Bytes png;
        std::optional<Reason> expected;
        // False leaves the second read out: the fault is in the chunk's type or place, not in its
        // CRC.
        bool passesWithoutCrcCheck;
    };
    const Bytes text = {'a', 0, 'b'};
    const PngHeader h{2, 2, 8, 0};
    const Bytes z = test::zlibCompress(test::scanlines(h, {{1, 2}, {3, 4}}));
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so offset + 8 + data
    // size is the first CRC byte. Flipping one bit there leaves the contents intact, which is why
    // the file must read once checks are off.
    const auto withBadCrc = [&](const char* type) {
        Bytes png = makePng(h, {{1, 2}, {3, 4}});
        for (const auto& c : test::splitChunks(png))
            if (c.type == type) png[c.offset + 8 + c.data.size()] ^= 0x40;
        return png;
    };
    // A bad CRC fails the file even in chunks whose contents are ignored, such as tEXt or bKGD.
    // cHRM is the exception, and so is an IDAT that follows the complete image. An unknown chunk
    // is skipped if ancillary, but gives Unsupported if critical, which PNG marks by a capital
    // first letter.
    const Case cases[] = {
        {"tEXt with a bad CRC", greyWith({{"tEXt", text, false}}), Reason::Corrupt, true},
        {"zTXt with a bad CRC", greyWith({{"zTXt", text, false}}), Reason::Corrupt, true},
        {"pHYs with a bad CRC", greyWith({{"pHYs", Bytes(9), false}}), Reason::Corrupt, true},
        {"unknown ancillary with a bad CRC", greyWith({{"bKGD", Bytes(2), false}}), Reason::Corrupt,
         true},
        {"cHRM with a bad CRC is never read", greyWith({{"cHRM", Bytes(32), false}}), {}, true},
        {"IHDR with a bad CRC", withBadCrc("IHDR"), Reason::Corrupt, true},
        {"IDAT with a bad CRC", withBadCrc("IDAT"), Reason::Corrupt, true},
        {"IEND with a bad CRC", withBadCrc("IEND"), Reason::Corrupt, true},
        {"ancillary chunks are ignored",
         greyWith({{"tEXt", text, true},
                   {"tIME", Bytes(7), true},
                   {"sRGB", {0}, true},
                   {"iCCP", Bytes(40, 1), true},
                   {"vpAg", Bytes(9), true}}),
         {},
         true},
        {"unknown critical chunk", greyWith({{"CgBI", Bytes(4), true}}), Reason::Unsupported,
         false},
        {"chunk type not letters", greyWith({{"tE1t", text, true}}), Reason::Corrupt, false},
        {"second IHDR", greyWith({{"IHDR", h.data(), true}}), Reason::Corrupt, false},
        {"IDAT after the image is skipped unread",
         PngBuilder().ihdr(h).idat(z).chunk("IDAT", Bytes(5, 0xEE), false).iend().bytes,
         {},
         true},
        {"bytes after IEND are never read",
         [&] {
             Bytes png = makePng(h, {{1, 2}, {3, 4}});
             // Read as a chunk, these six bytes would announce 99 bytes of data that are not
             // there, so a reader that went on past IEND would fail.
             png.insert(png.end(), {0, 0, 0, 99, 'X', 'Y'});
             return png;
         }(),
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(outcome(c.png)), describe(c.expected));
        PngReadOptions noCrc;
        noCrc.checkCrc = false;
        if (c.passesWithoutCrcCheck) EXPECT_EQ(describe(outcome(c.png, noCrc)), describe({}));
    }
}

TEST(PngReader, ChunksAfterTheImageDataDoNotChangeIt) {
    const PngHeader h{2, 1, 8, 3};
    const Bytes z = test::zlibCompress(test::scanlines(h, {{0, 1}}));
    const Bytes plte = {10, 10, 10, 20, 20, 20};
    const Bitmap plain = readPng(PngBuilder().ihdr(h).plte(plte).idat(z).iend().bytes);
    // Applied late, these chunks would each alter the page: gamma would lighten the greys, the
    // second PLTE would replace the table, and tRNS would mark a transparent colour.
    const Bitmap late = readPng(PngBuilder()
                                    .ihdr(h)
                                    .plte(plte)
                                    .idat(z)
                                    .gama(100000)
                                    .plte({1, 1, 1})
                                    .trns({0})
                                    .iend()
                                    .bytes);
    expectSameBitmap(plain, late);
}

// ---- Image data ------------------------------------------------------------------------------

struct Format {
    std::uint8_t colorType, depth;
};
// These are the 15 pairs of colour type and bit depth that the PNG standard allows. The type comes
// first here, whereas PngHeader takes the depth first.
const Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

std::vector<std::pair<std::string, Bytes>> paletteFor(const PngHeader& h) {
    if (h.colorType != 3) return {};
    // The palette has an entry for each value the depth can hold, 16 at depth 4, so random row
    // bytes cannot form an index past its end.
    return {{"PLTE", greyPalette(1 << h.depth)}};
}

std::vector<Bytes> rowsFor(const PngHeader& h, unsigned seed) {
    return randomRows(h, seed);
}

TEST(PngReader, EveryFilterGivesTheSamePixels) {
    // 120 x 400 of the wider formats spans several inflate windows, so the previous row
    // crosses window ends.
    for (const Format f : kFormats) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(f.colorType) << " depth " << int(f.depth));
        // At 16-bit RGBA a row is 960 bytes and the image 384,000, many times the 32 KB deflate
        // window. Filters 2 to 4 refer to the row above, which may by then lie in output that has
        // been overwritten.
        const PngHeader h{120, 400, f.depth, f.colorType};
        const auto rows = rowsFor(h, 7);
        const auto chunks = paletteFor(h);
        // The pixel rows stay the same between calls and just the filters differ, so each encoded
        // file must decode to one and the same page.
        auto encode = [&](std::vector<std::uint8_t> filters) {
            PngBuilder b;
            b.ihdr(h);
            for (const auto& [t, d] : chunks) b.chunk(t, d);
            return b.idat(test::zlibCompress(test::scanlines(h, rows, filters), 1)).iend().bytes;
        };
        // Filter 0 stores the row bytes unchanged, which makes this page the yardstick for the
        // others.
        const Bitmap reference = readPng(encode({0}));
        // The last list mixes the filters, so that a row is also rebuilt from a row above it that
        // used a different one.
        for (std::vector<std::uint8_t> filters :
             {std::vector<std::uint8_t>{1}, {2}, {3}, {4}, {0, 1, 2, 3, 4, 4, 3, 2}})
            expectSameBitmap(readPng(encode(filters)), reference);
    }
}

// With random samples, swapped channels would show at once. The 37 pixels take 111 bytes, one
// short of a multiple of four, so the rows also need padding. With filter bytes the data comes to
// 33,600 bytes, just over one 32 KB window.
TEST(PngReader, RgbPixelsLandInBlueGreenRedOrder) {
    const PngHeader h{37, 300, 8, 2};
    const auto rows = rowsFor(h, 3);
    const Bitmap page = readPng(makePng(h, rows));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(colorAt(page, x, y),
                      (Rgb{rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]}))
                << x << "," << y;
}

// The non-interlaced page is the reference, compared down to its padding bytes. Both files are
// made from the same rows.
TEST(PngReader, Adam7GivesTheSameBitmapAsNonInterlaced) {
    // Small sizes leave some of the seven passes without pixels: at width 1, passes 2, 4 and 6
    // start to the right of the image and have no rows in the stream, not even filter bytes. Sizes
    // such as 17 x 10 end inside the 8 x 8 pattern, and 300 x 450 outgrows the inflate window in
    // the wider formats.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {2, 1},   {1, 9},    {3, 5},
                                                             {9, 9}, {17, 10}, {300, 450}};
    for (const Format f : kFormats) {
        for (const auto [w, hgt] : sizes) {
            SCOPED_TRACE(testing::Message() << "type " << int(f.colorType) << " depth "
                                            << int(f.depth) << " size " << w << "x" << hgt);
            PngHeader h{w, hgt, f.depth, f.colorType};
            const auto rows = rowsFor(h, w * 31 + hgt);
            const Bitmap plain = readPng(makePng(h, rows, paletteFor(h)));
            h.interlace = 1;
            expectSameBitmap(readPng(makePng(h, rows, paletteFor(h))), plain);
        }
    }
}

// The chunk borders have no meaning for the zlib stream, so the reader must carry its inflate
// state from one IDAT to the next.
TEST(PngReader, IdatSplitAnywhereGivesTheSameBitmap) {
    for (std::uint8_t interlace : {0, 1}) {
        const PngHeader h{23, 19, 8, 6, 0, 0, interlace};
        const auto rows = rowsFor(h, 5);
        const Bitmap whole = readPng(makePng(h, rows));
        // Pieces of one byte split even the two-byte zlib header and the checksum at the end. At
        // 1000 the border falls within the pixel data, as the plain image has 1767 bytes before
        // compression and random bytes hardly shrink.
        for (std::size_t piece : {1, 2, 3, 7, 64, 1000}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece);
            expectSameBitmap(readPng(makePng(h, rows, {}, piece)), whole);
        }
    }
}

// Bytes left unset, or state kept from the first read, would make the two pages differ.
// Interlacing and gamma are both on, to take in those paths as well.
TEST(PngReader, ReadingTwiceGivesIdenticalBitmaps) {
    const PngHeader h{31, 17, 8, 6, 0, 0, 1};
    const Bytes png = makePng(h, rowsFor(h, 9), {{"gAMA", gama(50000)}});
    expectSameBitmap(readPng(png), readPng(png));
}

TEST(PngReader, DataBeyondTheImageIsIgnoredWithoutGrowing) {
    // 4 x 4 grey whose stream goes on for 16 MB of zeros after the image: a deflate bomb.
    const PngHeader h{4, 4, 8, 0};
    Bytes raw = test::scanlines(h, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // The image needs just the first 20 bytes, four rows of a filter byte and four samples. The
    // rest is surplus that the reader must accept without failing.
    raw.resize(16 << 20, 0);
    const Bitmap page = readPng(PngBuilder().ihdr(h).idat(test::zlibCompress(raw, 9)).iend().bytes);
    EXPECT_EQ(colorAt(page, 3, 3), (Rgb{16, 16, 16}));
}

TEST(PngReader, Adler32IsCheckedWhenTheStreamEndsInTheChunk) {
    const PngHeader h{2, 2, 8, 0};
    Bytes z = test::zlibCompress(test::scanlines(h, {{1, 2}, {3, 4}}));
    // The last four bytes of a zlib stream are its Adler-32 checksum. The chunk is built after
    // this change, so its CRC fits the altered data and the Adler check alone can object.
    z.back() ^= 1;
    const Bytes png = PngBuilder().ihdr(h).idat(z).iend().bytes;
    EXPECT_EQ(describe(outcome(png)), describe(Reason::Corrupt));
    PngReadOptions noAdler;
    noAdler.checkAdler = false;
    EXPECT_EQ(describe(outcome(png, noAdler)), describe({}));
}

// ---- Hostile files -------------------------------------------------------------------------

// A small valid palette image with gamma, transparency and text: the base of the hostile rows.
Bytes hostileBase() {
    // Five pixels at 4 bits take three bytes, the last nibble being padding. All indices are 0 to
    // 2 and so lie within the three palette entries, and the single tRNS byte other than 255 keeps
    // the page indexed.
    const PngHeader h{5, 3, 4, 3};
    return PngBuilder()
        .ihdr(h)
        .gama(45455)
        .plte(greyPalette(3))
        .trns({255, 0})
        .chunk("tEXt", {'k', 0, 'v'})
        .idat(test::zlibCompress(
                  test::scanlines(h, {{0x01, 0x20, 0x10}, {0x22, 0x11, 0x00}, {0x00, 0x00, 0x20}})),
              20)
        .iend()
        .bytes;
}

// The file comes in by value, so the caller's copy stays intact and calls can be nested to change
// several bytes. CRCs are not recomputed: a change inside a chunk also breaks its checksum.
Bytes withByte(Bytes png, std::size_t offset, std::uint8_t value) {
    png.at(offset) = value;
    return png;
}

// A file with IHDR fields replaced (and its CRC made right again).
Bytes withHeader(const PngHeader& h, const Bytes& rest = {}) {
    // The builder gives the new IHDR a matching CRC, so a bad field is judged by its value and not
    // stopped earlier by the checksum.
    PngBuilder b;
    b.ihdr(h);
    b.bytes.insert(b.bytes.end(), rest.begin(), rest.end());
    return b.bytes;
}

TEST(PngReader, HostileFilesFailCleanly) {
    const Bytes base = hostileBase();
    // The unchanged file must read, otherwise the failures below would prove nothing about the
    // changes made to it.
    ASSERT_EQ(outcome(base), std::nullopt);
    // The signature takes 8 bytes and IHDR 25: length, type, 13 bytes of data and CRC. Offset 33
    // is therefore where the gAMA chunk starts.
    const Bytes afterIhdr(base.begin() + 33, base.end());
    const PngHeader grey{2, 2, 8, 0};
    const Bytes greyRows = test::scanlines(grey, {{1, 2}, {3, 4}});
    const auto greyPng = [&](const Bytes& z) {
        return PngBuilder().ihdr(grey).idat(z).iend().bytes;
    };
    struct Case {
        const char* name;
        Bytes png;
        Reason expected;
    };
    // Offsets 33 to 36 hold the length of the gAMA chunk. Setting the last to 3 makes the reader
    // take its CRC one byte early, hence Corrupt; a huge length runs past the file, hence
    // Truncated. Sides up to 65535 are allowed, but at 32 bpp that square needs about 17 GB and is
    // TooLarge. At 1 bpp it needs about 537 MB, passes the size limit, and fails as Truncated for
    // its tiny stream.
    const Case cases[] = {
        {"empty file", {}, Reason::BadSignature},
        {"signature cut short", Bytes(base.begin(), base.begin() + 5), Reason::BadSignature},
        {"signature CR became LF", withByte(base, 4, 0x0A), Reason::BadSignature},
        {"signature top bit cleared", withByte(base, 0, 0x09), Reason::BadSignature},
        {"IHDR not first", PngBuilder().chunk("tEXt", {'a', 0}).ihdr(grey).bytes, Reason::Corrupt},
        {"IHDR of 12 bytes",
         [&] {
             Bytes d = grey.data();
             d.pop_back();
             return PngBuilder().chunk("IHDR", d).bytes;
         }(),
         Reason::Corrupt},
        {"width 0", withHeader({0, 2, 8, 0}, afterIhdr), Reason::Corrupt},
        {"height 0", withHeader({2, 0, 8, 0}, afterIhdr), Reason::Corrupt},
        {"width 65536", withHeader({65536, 2, 8, 0}, afterIhdr), Reason::TooLarge},
        {"height 2^31", withHeader({2, 0x80000000u, 8, 0}, afterIhdr), Reason::TooLarge},
        {"65535 x 65535 RGBA", withHeader({65535, 65535, 8, 6}, afterIhdr), Reason::TooLarge},
        {"65535 x 65535 1-bit with a tiny stream", withHeader({65535, 65535, 1, 0}, afterIhdr),
         Reason::Truncated},
        {"colour type 1", withHeader({5, 3, 8, 1}, afterIhdr), Reason::Corrupt},
        {"colour type 5", withHeader({5, 3, 8, 5}, afterIhdr), Reason::Corrupt},
        {"colour type 9", withHeader({5, 3, 8, 9}, afterIhdr), Reason::Corrupt},
        {"bit depth 0", withHeader({5, 3, 0, 0}, afterIhdr), Reason::Corrupt},
        {"bit depth 3", withHeader({5, 3, 3, 0}, afterIhdr), Reason::Corrupt},
        {"bit depth 99", withHeader({5, 3, 99, 0}, afterIhdr), Reason::Corrupt},
        {"palette of 16 bits", withHeader({5, 3, 16, 3}, afterIhdr), Reason::Corrupt},
        {"RGB of 4 bits", withHeader({5, 3, 4, 2}, afterIhdr), Reason::Corrupt},
        {"compression method 1", withHeader({5, 3, 4, 3, 1}, afterIhdr), Reason::Corrupt},
        {"filter method 1", withHeader({5, 3, 4, 3, 0, 1}, afterIhdr), Reason::Corrupt},
        {"interlace method 2", withHeader({5, 3, 4, 3, 0, 0, 2}, afterIhdr), Reason::Corrupt},
        {"chunk length beyond the file", withByte(base, 33, 0x7F), Reason::Truncated},
        {"chunk length 2^32 - 1",
         withByte(withByte(withByte(withByte(base, 33, 0xFF), 34, 0xFF), 35, 0xFF), 36, 0xFF),
         Reason::Truncated},
        {"chunk length one short (gAMA)", withByte(base, 36, 3), Reason::Corrupt},
        {"no IDAT", PngBuilder().ihdr(grey).iend().bytes, Reason::Corrupt},
        {"palette image without PLTE",
         PngBuilder().ihdr({1, 1, 8, 3}).idat(test::zlibCompress({0, 0})).iend().bytes,
         Reason::Corrupt},
        {"palette image with an empty PLTE",
         PngBuilder().ihdr({1, 1, 8, 3}).plte({}).idat(test::zlibCompress({0, 0})).iend().bytes,
         Reason::Corrupt},
        {"PLTE only after the image data",
         PngBuilder().ihdr({1, 1, 8, 3}).idat(test::zlibCompress({0, 0})).plte({1, 2, 3}).iend().bytes,
         Reason::Corrupt},
        {"PLTE of 4 bytes", greyWith({{"PLTE", Bytes(4), true}}), Reason::Corrupt},
        {"PLTE of 257 entries", greyWith({{"PLTE", Bytes(771), true}}), Reason::Corrupt},
        {"tRNS of 257 bytes", greyWith({{"tRNS", Bytes(257), true}}), Reason::Corrupt},
        {"grey tRNS of 1 byte", greyWith({{"tRNS", Bytes(1), true}}), Reason::Corrupt},
        {"RGB tRNS of 4 bytes",
         PngBuilder().ihdr({1, 1, 8, 2}).trns(Bytes(4)).idat(test::zlibCompress(Bytes(4))).iend().bytes,
         Reason::Corrupt},
        {"filter type 5", greyPng(test::zlibCompress(withByte(greyRows, 3, 5))), Reason::Corrupt},
        {"stream ends before the image",
         greyPng(test::zlibCompress(Bytes(greyRows.begin(), greyRows.end() - 1))), Reason::Corrupt},
        {"IEND while more data is needed",
         [&] {
             // Level 0 stores the data uncompressed: two bytes of zlib header and five of block
             // header come before the first pixel byte. Six bytes thus stop inside the block
             // header, with no pixel delivered yet.
             const Bytes z = test::zlibCompress(greyRows, 0);
             return PngBuilder().ihdr(grey).idat(Bytes(z.begin(), z.begin() + 6)).iend().bytes;
         }(),
         Reason::Corrupt},
        {"other chunk between IDATs while more data is needed",
         [&] {
             // Here the rest of the stream does follow, so the failure comes from the tEXt chunk
             // alone: PNG requires the IDAT chunks to be consecutive.
             const Bytes z = test::zlibCompress(greyRows, 0);
             return PngBuilder()
                 .ihdr(grey)
                 .idat(Bytes(z.begin(), z.begin() + 6))
                 .chunk("tEXt", {'a', 0})
                 .idat(Bytes(z.begin() + 6, z.end()))
                 .iend()
                 .bytes;
         }(),
         Reason::Corrupt},
        {"not a zlib stream", greyPng(Bytes(20, 0x55)), Reason::Corrupt},
        {"palette index past PLTE with alpha",
         PngBuilder().ihdr({2, 1, 8, 3}).plte({1, 2, 3}).trns({255}).idat(test::zlibCompress({0, 0, 1}))
             .iend().bytes,
         Reason::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(outcome(c.png)), describe(c.expected));
    }
}

TEST(PngReader, EveryTruncationFails) {
    const Bytes base = hostileBase();
    // The loop stops one byte short of the full file, so even a missing last byte of the IEND
    // checksum must be noticed, although the image is complete by then.
    for (std::size_t size = 0; size < base.size(); ++size) {
        SCOPED_TRACE(size);
        const Bytes cut(base.begin(), base.begin() + size);
        const auto result = outcome(cut);
        ASSERT_TRUE(result.has_value());
        // Below 8 bytes the signature itself is incomplete and the reason is left open; from 8 on
        // the signature is whole and the cut must be reported as Truncated.
        if (size >= 8) EXPECT_EQ(*result, Reason::Truncated);
    }
    // At every chunk boundary, with and without CRC checks.
    PngReadOptions lax;
    lax.checkCrc = lax.checkAdler = false;
    for (const auto& c : test::splitChunks(base)) {
        // The cut removes this chunk and everything after it. The remaining chunks are whole, so
        // no checksum can give the cut away; in the last round just IEND is missing, and that
        // still has to fail.
        const Bytes cut(base.begin(), base.begin() + c.offset);
        EXPECT_EQ(describe(outcome(cut, lax)), describe(Reason::Truncated)) << c.offset;
    }
}

// What a read of `png` breaks of the fuzz targets' page invariants; empty when it fails or
// gives a sound page.
std::string readFault(const Bytes& png, const PngReadOptions& options = {}) {
    // A Failure counts as a proper answer to a damaged file. A page that does come back has to
    // satisfy the invariants, and any other exception passes through and fails the test.
    try {
        return invariants::pngPageFault(readPng(png, options));
    } catch (const Failure&) {
        return {};
    }
}

TEST(PngReader, EveryChangedByteReadsOrFailsCleanly) {
    // The base is small enough to try each byte with five changes, and each of those with strict
    // and lax options.
    const Bytes base = hostileBase();
    PngReadOptions lax;
    // With checks on, a change inside a chunk is mostly caught by its checksum. Switching them off
    // lets the damaged lengths, palettes and compressed data reach the code that interprets them.
    lax.checkCrc = lax.checkAdler = false;
    for (std::size_t at = 0; at < base.size(); ++at)
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            // The values are XORed in: 0x00 leaves the file as it is and serves as a control, 0x01
            // and 0x80 flip a single bit at either end, and 0xFF inverts the byte.
            const Bytes png = withByte(base, at, static_cast<std::uint8_t>(base[at] ^ value));
            EXPECT_EQ(readFault(png), "") << "byte " << at << " ^ " << int{value};
            EXPECT_EQ(readFault(png, lax), "") << "byte " << at << " ^ " << int{value} << ", lax";
        }
}

}  // namespace
}  // namespace fv
