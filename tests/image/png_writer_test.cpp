// PNG writer: chunk order and header fields, the PLTE of 2^bpp entries, both tRNS forms, the
// Sub filter on every row, the zlib settings, the IDAT split, and the round trip through our
// reader for every bits-per-pixel value.
#include "image/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/pixel_convert.h"
#include "image/png_reader.h"
#include "test_support/bitmap_maker.h"
#include "test_support/png_builder.h"

namespace fv {
namespace {

using test::Bytes;
using test::kBlue;
using test::kRed;
using test::makeBitmap;
using test::rawPixel;
using test::splitChunks;

// Most tests get their file through here. The two that count or break the sink's calls hand
// writePng a sink of their own.
Bytes writeToMemory(const Bitmap& b) {
    return test::encodeToBytes(writePng, b);
}

// Lists chunk types in file order, folding a run of neighbouring IDAT chunks into one entry so
// that the expected list does not depend on the size of the data. Other repeats stay: a second
// PLTE, or an IDAT run split by another chunk, shows up as an extra entry.
std::vector<std::string> chunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    for (const test::PngChunk& c : splitChunks(png)) {
        EXPECT_TRUE(c.crcOk) << c.type;
        if (types.empty() || types.back() != c.type || c.type != "IDAT") types.push_back(c.type);
    }
    return types;
}

// The seed fixes the pixels, so a failure repeats exactly. Masks and alpha are not set here; a
// caller that wants them changes the format afterwards.
Bitmap randomBitmap(std::int32_t w, std::int32_t h, int bpp, std::vector<Rgb> table,
                    unsigned seed) {
    Bitmap b = makeBitmap(w, h, bpp, std::move(table));
    std::mt19937 random(seed);
    // Keeps palette indices inside the table: with three entries the raw values are 0 to 2, and
    // with one entry each pixel is 0. A count of 0 means no palette, and the whole random number
    // is then passed as the raw pixel.
    const std::uint32_t entries =
        bpp <= 8 ? static_cast<std::uint32_t>(b.format.colorTable.size()) : 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            test::setRaw(b, x, y, entries ? random() % entries : random());
    return b;
}

// Undoes the Sub filter of every row, checking its filter byte; returns the raw rows.
std::vector<Bytes> unfilterSub(const Bytes& data, std::size_t rowBytes, std::size_t distance) {
    std::vector<Bytes> rows;
    EXPECT_EQ(data.size() % (rowBytes + 1), 0u);
    // The bound asks for a whole row with its filter byte, so a ragged end is reported by the
    // check above and never read past. With 39-byte rows the filter bytes lie at 0, 40, 80 and
    // 120.
    for (std::size_t at = 0; at + rowBytes + 1 <= data.size(); at += rowBytes + 1) {
        EXPECT_EQ(data[at], 1) << "filter byte of row " << rows.size();
        Bytes row(data.begin() + at + 1, data.begin() + at + 1 + rowBytes);
        // Must run left to right, since each byte adds the already restored byte one pixel back.
        // With distance 3 the bytes 1 2 3 4 5 6 become 1 2 3 5 7 9; the first pixel has no left
        // neighbour and stays. Sums wrap at 256, so 250 + 10 gives 4.
        for (std::size_t i = distance; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - distance]);
        rows.push_back(row);
    }
    return rows;
}

struct Case {
    const char* name;
    int bpp;
    std::vector<Rgb> table;
    bool hasMasks = false;
    bool alpha = false;
};

// Takes each file apart layer by layer: chunk order, IHDR, PLTE, zlib header, filtered rows,
// pixels, and at last the reader. A failure in an early layer points at the writer without the
// reader being involved.
TEST(PngWriter, WritesEveryDepthAsPaletteOrRgbWithSubFilteredRows) {
    std::vector<Rgb> table256;
    // The three channels run differently, so swapped channels or shifted entries are noticed. Blue
    // wraps at 256: entry 37 is {37, 218, 3}, as 37 x 7 = 259.
    for (int i = 0; i < 256; ++i)
        table256.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    const Case cases[] = {
        {"1 bpp", 1, {kRed, kBlue}},
        {"1 bpp, one entry", 1, {kRed}},
        {"4 bpp, three entries", 4, {kRed, kBlue, {1, 2, 3}}},
        {"8 bpp, 256 entries", 8, table256},
        {"8 bpp, two entries", 8, {kWhite, kRed}},
        {"16 bpp 5-5-5", 16, {}},
        {"16 bpp 5-6-5", 16, {}, true},
        {"24 bpp", 24, {}},
        {"32 bpp", 32, {}},
        {"32 bpp alpha", 32, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 columns: a 1 or 4 bpp row ends in a partial byte.
        Bitmap b = randomBitmap(13, 4, c.bpp, c.table, 5);
        // Has to be set before the file is written: the writer and pixelColor then interpret the
        // same raw values by the same format, and the expected colours follow the masks.
        b.format.hasMasks = c.hasMasks;
        b.format.alpha = c.alpha;
        const Bytes png = writeToMemory(b);

        ASSERT_TRUE(
            std::equal(test::kPngSignature.begin(), test::kPngSignature.end(), png.begin()));
        const bool palette = c.bpp <= 8;
        const std::vector<std::string> want =
            palette ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                    : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
        ASSERT_EQ(chunkTypes(png), want);

        const auto chunks = splitChunks(png);
        // Width 13 and height 4 as big-endian 32-bit numbers, then the sample depth and the colour
        // type (3 palette, 2 RGB). The three zeros are the compression, filter and interlace
        // methods. The 32 bpp alpha bitmap is also expected as plain RGB.
        EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 13, 0, 0, 0, 4, std::uint8_t(palette ? c.bpp : 8),
                                         std::uint8_t(palette ? 3 : 2), 0, 0, 0}));
        if (palette) {
            const Bytes& plte = chunks[1].data;
            // Three bytes for each index the depth can express, however short the bitmap's table
            // is: 6 bytes at 1 bpp, 48 at 4 bpp, 768 at 8 bpp.
            ASSERT_EQ(plte.size(), 3u << c.bpp);
            for (std::size_t i = 0; i < (1u << c.bpp); ++i) {
                // Entries past the table are black. The three-entry table at 4 bpp leaves 13 such
                // entries.
                const Rgb want = i < c.table.size() ? c.table[i] : kBlack;
                EXPECT_EQ((Rgb{plte[i * 3], plte[i * 3 + 1], plte[i * 3 + 2]}), want) << i;
            }
        }
        EXPECT_TRUE(chunks.back().data.empty());

        const Bytes stream = test::idatStream(png);
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[0], 0x78);  // deflate, 32 KiB window
        EXPECT_EQ(stream[1], 0xDA);  // compression level 7 or above, no preset dictionary
        // Palette rows round up to whole bytes: 13 pixels take 2 bytes at 1 bpp, 7 at 4 bpp and 13
        // at 8 bpp. RGB rows take 39.
        const std::size_t rowBytes = palette ? (13 * c.bpp + 7) / 8 : 13 * 3;
        // The filter distance is the pixel size in bytes, but at least 1, so packed 1 and 4 bpp
        // rows are filtered against the previous byte and not the previous pixel.
        const auto rows = unfilterSub(test::zlibInflate(stream), rowBytes, palette ? 1 : 3);
        ASSERT_EQ(rows.size(), 4u);
        for (std::int32_t y = 0; y < 4; ++y) {
            if (palette) {
                // The packed indices as they lie in the bitmap, bits past the last pixel zero.
                Bytes want(rowBytes, 0);
                // Leftmost pixel in the highest bits. At 4 bpp x = 12 starts at bit 48, which is
                // byte 6 with a shift of 8 - 4 - 0 = 4; at 1 bpp it is byte 1 with a shift of 8 -
                // 1 - 4 = 3.
                for (int x = 0; x < 13; ++x)
                    want[x * c.bpp / 8] |=
                        static_cast<std::uint8_t>(rawPixel(b, x, y) << (8 - c.bpp - x * c.bpp % 8));
                EXPECT_EQ(rows[y], want) << "row " << y;
            } else {
                for (int x = 0; x < 13; ++x) {
                    const Rgb want = pixelColor(b, x, y);
                    EXPECT_EQ((Rgb{rows[y][x * 3], rows[y][x * 3 + 1], rows[y][x * 3 + 2]}), want)
                        << x << "," << y;
                }
            }
        }

        // Our reader gives the same picture back (1, 4 and 8 bpp keep their depth).
        const Bitmap back = readPng(png);
        // The deeper bitmaps, 16 and 32 bpp included, come back as 24 bpp, which is why the
        // comparison below is of colours and not of raw pixels.
        EXPECT_EQ(back.format.bpp, palette ? c.bpp : 24);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 13; ++x)
                ASSERT_EQ(pixelColor(back, x, y), pixelColor(b, x, y)) << x << "," << y;
    }
}

TEST(PngWriter, TransparentMarkBecomesTrnsBeforeTheImageData) {
    struct TrnsCase {
        const char* name;
        int bpp;
        std::vector<Rgb> table;
        Rgb transparent;
        Bytes trns;  // empty: no tRNS chunk
    };
    // A palette tRNS holds one alpha per entry and may stop early, the rest being opaque. Blue is
    // first at index 1, giving {255, 0}; the equal entry 3 stays opaque. For RGB the colour is
    // stored as three big-endian 16-bit samples, so 255 becomes 0, 255.
    const TrnsCase cases[] = {
        {"truecolour: 16-bit samples", 24, {}, {1, 2, 255}, {0, 1, 0, 2, 0, 255}},
        {"palette: first equal entry", 8, {kRed, kBlue, kWhite, kBlue}, kBlue, {255, 0}},
        {"palette: entry 0", 1, {kBlack, kWhite}, kBlack, {0}},
        {"palette: colour not in the table", 4, {kRed, kBlue}, kWhite, {}},
    };
    for (const TrnsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = makeBitmap(3, 2, c.bpp, c.table);
        b.format.transparent = true;
        b.format.transparentColor = c.transparent;
        const Bytes png = writeToMemory(b);
        std::vector<std::string> want = {"IHDR"};
        if (c.bpp <= 8) want.push_back("PLTE");
        if (!c.trns.empty()) want.push_back("tRNS");
        want.insert(want.end(), {"IDAT", "IEND"});
        ASSERT_EQ(chunkTypes(png), want);
        // The third chunk from the end: index 2 after IHDR and PLTE, index 1 in a file without a
        // palette. The index fits the unfolded chunk list too, because IDAT chunks come only after
        // tRNS.
        if (!c.trns.empty()) EXPECT_EQ(splitChunks(png)[want.size() - 3].data, c.trns);
    }
}

// The filtered data is 300 rows of 1 + 900 bytes, 270300 in all. Four full chunks hold 262140, so
// a fifth takes the rest.
TEST(PngWriter, ImageDataLeavesInIdatChunksOf65535BytesButTheLast) {
    // Random pixels do not compress: about 270 KB of data, five chunks.
    const Bitmap b = randomBitmap(300, 300, 24, {}, 11);
    const Bytes png = writeToMemory(b);
    std::vector<std::size_t> sizes;
    for (const test::PngChunk& c : splitChunks(png))
        if (c.type == "IDAT") sizes.push_back(c.data.size());
    // With at least four chunks the loop below compares three or more full sizes; a single chunk
    // would pass it without a check.
    ASSERT_GE(sizes.size(), 4u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u) << i;
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LE(sizes.back(), 65535u);

    // The same filtered rows deflated in one piece with the same settings give the same stream.
    const Bytes filtered = test::zlibInflate(test::idatStream(png));
    z_stream zs{};
    // Level 7, a 32 KiB window, memory level 8 and the default strategy. The stream depends on
    // each of these, so a change in the writer's settings has to be made here as well.
    ASSERT_EQ(deflateInit2(&zs, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, which lets one call with Z_FINISH reach
    // Z_STREAM_END.
    Bytes reference(deflateBound(&zs, filtered.size()));
    zs.next_in = const_cast<Bytef*>(filtered.data());
    zs.avail_in = static_cast<uInt>(filtered.size());
    zs.next_out = reference.data();
    zs.avail_out = static_cast<uInt>(reference.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    reference.resize(zs.total_out);
    deflateEnd(&zs);
    EXPECT_EQ(test::idatStream(png), reference);
}

// Encodes an image, then one of another size and depth, then the first again. Equal bytes show
// that no row, table or compressor state is carried over between calls.
TEST(PngWriter, EachImageIsEncodedFromItselfAlone) {
    const Bitmap first = randomBitmap(50, 40, 24, {}, 1);
    const Bitmap second = randomBitmap(70, 10, 8, test::greyTable(256), 2);
    const Bytes once = writeToMemory(first);
    writeToMemory(second);
    EXPECT_EQ(writeToMemory(first), once);

    // A sink that fails half-way leaves the next image unharmed.
    int calls = 0;
    EXPECT_THROW(writePng(first,
                          [&calls](const std::uint8_t*, std::size_t) {
                              // Throws on the third call, so the test also needs the writer to
                              // call its sink at least three times and to let the sink's Failure
                              // through to the caller.
                              if (++calls == 3) throw Failure(Reason::FileWrite, "disk full");
                          }),
                 Failure);
    EXPECT_EQ(writeToMemory(first), once);
}

// Both sizes zero, then each alone. The flag shows that the refusal comes before the sink gets a
// single byte, so no stub of a file is left behind.
TEST(PngWriter, RefusesAnImageWithoutPixels) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{0, 2}}) {
        const Bitmap empty = makeBitmap(w, h, 24);
        bool called = false;
        try {
            writePng(empty, [&called](const std::uint8_t*, std::size_t) { called = true; });
            ADD_FAILURE() << "no failure for " << w << " x " << h;
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), Reason::Unsupported);
        }
        EXPECT_FALSE(called);
    }
}

}  // namespace
}  // namespace fv
