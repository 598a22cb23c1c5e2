// The geometry primitives on tiny bitmaps: resize with the fill colour, converting copies
// between every pair of formats, nearest colour-table entries, and the one-pass resize-and-copy
// against the three steps it stands for.
#include "image/bitmap_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/pixel_convert.h"
#include "test_support/bitmap_maker.h"

namespace fv {
namespace {

using test::bgr;
using test::kBlue;
using test::kRed;
using test::makeBitmap;
using test::rawPixel;
using test::setRaw;

// Runs the geometry functions over a shared list of pixel formats and compares the result with
// values worked out here. A Format drives make, which builds a bitmap, and encode, which gives the
// raw value a colour has in that format. Tests write pixels with setRaw, call the function under
// test and read back through rawPixel or pixelColor. Since encode finds only colours in the
// format's table, the 1 bpp cases use black and white where others use red and blue. Random data
// comes from generators with fixed seeds, so a failure can be repeated.
struct Format {
    const char* name;
    int bpp;
    std::vector<Rgb> table;
    bool hasMasks = false;
    bool alpha = false;
};

const std::vector<Format>& formats() {
    // The order matters: the cases of the ResizeAndCopy test pick formats by their index in this
    // list, so a new entry belongs at the end.
    static const std::vector<Format> all = {
        {"1bpp", 1, {kBlack, kWhite}},
        {"4bpp", 4, {kBlack, kWhite, kRed, kBlue}},
        {"8bpp", 8, {kBlack, kWhite, {9, 9, 9}, kRed, kBlue}},
        {"16bpp-555", 16, {}},
        {"16bpp-565", 16, {}, true},
        {"24bpp", 24, {}},
        {"32bpp", 32, {}},
        {"32bpp-alpha", 32, {}, false, true},
    };
    return all;
}

Bitmap make(const Format& f, std::int32_t w, std::int32_t h) {
    Bitmap b = makeBitmap(w, h, f.bpp, f.table);
    b.format.hasMasks = f.hasMasks;
    b.format.alpha = f.alpha;
    return b;
}

// The raw value of black, white, red or blue in a format (fourth byte `a` at 32 bpp).
std::uint32_t encode(const Format& f, Rgb c, std::uint32_t a = 255) {
    if (f.bpp <= 8) {
        for (std::size_t i = 0; i < f.table.size(); ++i)
            if (f.table[i] == c) return static_cast<std::uint32_t>(i);
        ADD_FAILURE() << "colour not in the table of " << f.name;
        return 0;
    }
    // Each sample keeps its high bits. A red of 255 becomes 31 << 11, or 0xF800, here and 31 <<
    // 10, or 0x7C00, in the 5-5-5 layout below.
    if (f.bpp == 16 && f.hasMasks) return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    if (f.bpp == 16) return (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    return bgr(c, f.bpp == 32 ? a : 0);
}

std::string show(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST(Resize, KeepsOldPixelsTopLeftAndFillsTheRestInTheBitmapsFormat) {
    for (const Format& f : formats()) {
        for (const Rgb fill : {kWhite, kBlack}) {
            SCOPED_TRACE(std::string(f.name) + " fill " + show(fill));
            Bitmap b = make(f, 2, 2);
            b.fillColor = fill;
            // Colours 2 and 3 are replaced at 1 bpp, where the table has no red or blue and encode
            // would report a failure.
            const Rgb colours[4] = {kBlack, kWhite, f.bpp == 1 ? kWhite : kRed,
                                    f.bpp == 1 ? kBlack : kBlue};
            // The fourth byte, 10 to 13, differs for each pixel, so at 32 bpp a moved pixel or a
            // rewritten alpha shows up even where the colours agree.
            for (int i = 0; i < 4; ++i) setRaw(b, i % 2, i / 2, encode(f, colours[i], 10 + i));

            setWidth(b, 3);
            setHeight(b, 3);
            ASSERT_EQ(b.width, 3);
            ASSERT_EQ(b.height, 3);
            // Transparent black for an alpha bitmap's black fill, opaque otherwise.
            const std::uint32_t fillRaw = encode(f, fill, f.alpha && fill == kBlack ? 0 : 255);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    // Inside the old 2 x 2 area the pixel index is y * 2 + x, so (1, 1) expects
                    // colour 3 with fourth byte 13. Everything else expects the fill.
                    const std::uint32_t want =
                        x < 2 && y < 2 ? encode(f, colours[y * 2 + x], 10 + y * 2 + x) : fillRaw;
                    EXPECT_EQ(rawPixel(b, x, y), want) << x << "," << y;
                }

            // Shrinking the grown bitmap again must still leave the original pixel (0, 0), with
            // its fourth byte of 10.
            setWidth(b, 1);
            setHeight(b, 1);
            EXPECT_EQ(b.width, 1);
            EXPECT_EQ(rawPixel(b, 0, 0), encode(f, colours[0], 10));
        }
    }
}

TEST(Resize, SameSizeKeepsTheBufferAndNewBuffersHaveZeroPadding) {
    Bitmap b = makeBitmap(2, 2, 24);
    const std::uint8_t* before = b.pixels.get();
    setWidth(b, 2);
    setHeight(b, 2);
    // Comparing pointers proves that nothing was reallocated; equal contents would not.
    EXPECT_EQ(b.pixels.get(), before);

    // 1 bpp, 3 pixels: 3 bits used of a 4-byte row; the old row's bits past them are junk.
    Bitmap mono = makeBitmap(5, 1, 1, {kBlack, kWhite});
    std::memset(mono.pixels.get(), 0xFF, mono.byteSize());
    mono.fillColor = kBlack;
    setWidth(mono, 3);
    setHeight(mono, 2);
    for (int y = 0; y < 2; ++y) {
        // Three white pixels take the top three bits, 1110 0000 or 0xE0. Bits 3 and 4 were real
        // pixels of the five-wide row and must be cleared together with the junk behind them. Row
        // 1 is new and filled with black, index 0.
        EXPECT_EQ(mono.row(y)[0], y == 0 ? 0xE0 : 0x00);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(mono.row(y)[i], 0);
    }
}

TEST(Resize, FillTakesTheNearestTableEntryFirstOnTies) {
    struct Case {
        Rgb fill;
        std::uint32_t index;
    };
    const std::vector<Rgb> table = {kBlack, {2, 2, 2}, {250, 250, 250}, {2, 2, 2}};
    // Fill 1,1,1 has squared distance 3 to both entry 0 and entry 1, so 0 wins. White is nearest
    // to entry 2, at 75. Fill 3,3,3 has distance 3 to the equal entries 1 and 3, so 1 wins.
    for (const Case& c : {Case{{1, 1, 1}, 0}, Case{kWhite, 2}, Case{{3, 3, 3}, 1}}) {
        Bitmap b = makeBitmap(1, 1, 8, table);
        b.fillColor = c.fill;
        setWidth(b, 2);
        EXPECT_EQ(rawPixel(b, 1, 0), c.index) << show(c.fill);
    }
}

TEST(CopyRect, ConvertsEveryFormatIntoEveryOther) {
    for (const Format& sf : formats()) {
        for (const Format& df : formats()) {
            SCOPED_TRACE(std::string(sf.name) + " into " + df.name);
            Bitmap src = make(sf, 2, 2);
            const Rgb colours[4] = {kBlack, kWhite, sf.bpp == 1 ? kWhite : kRed,
                                    sf.bpp == 1 ? kBlack : kBlue};
            for (int i = 0; i < 4; ++i) setRaw(src, i % 2, i / 2, encode(sf, colours[i], 20 + i));
            // The destination is two columns wider than the copied area and white with fourth byte
            // 99, so columns 0 and 3 reveal a copy that reaches too far.
            Bitmap dst = make(df, 4, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) setRaw(dst, x, y, encode(df, kWhite, 99));

            copyRect(dst, 1, src, 2, 2);

            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(rawPixel(dst, 0, y), encode(df, kWhite, 99));
                EXPECT_EQ(rawPixel(dst, 3, y), encode(df, kWhite, 99));
                for (int x = 0; x < 2; ++x) {
                    const int i = y * 2 + x;
                    // Red and blue are nearer black than white in a black-and-white table.
                    const Rgb want = df.bpp == 1 && colours[i] != kWhite ? kBlack : colours[i];
                    EXPECT_EQ(pixelColor(dst, 1 + x, y), want) << x << "," << y;
                    if (df.bpp != 32) continue;
                    // The fourth byte is carried over between 32 bpp bitmaps, except from a source
                    // without alpha into one with alpha, where it would suddenly count as
                    // transparency. In that case, and from other depths, the pixel becomes opaque.
                    // When kept, pixel (1, 1) of the source brings 23.
                    const bool keep = sf.bpp == 32 && (sf.alpha || !df.alpha);
                    EXPECT_EQ(rawPixel(dst, 1 + x, y) >> 24, keep ? 20u + i : 255u);
                }
            }
        }
    }
}

TEST(CopyRect, ClipsToBothBitmapsAndLeavesRowsBelowTheSource) {
    Bitmap src = makeBitmap(3, 1, 1, {kBlack, kWhite});
    setRaw(src, 0, 0, 0);
    setRaw(src, 1, 0, 1);
    setRaw(src, 2, 0, 0);
    Bitmap dst = makeBitmap(2, 2, 4, test::greyTable(16));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) setRaw(dst, x, y, 7);

    copyRect(dst, -1, src, 3, 2);  // source columns 1 and 2 land on 0 and 1; one row only

    // White from source column 1 becomes entry 15 of the grey table and black from column 2
    // becomes entry 0. Row 1 keeps its 7, because the source has one row although two were asked
    // for.
    EXPECT_EQ(rawPixel(dst, 0, 0), 15u);
    EXPECT_EQ(rawPixel(dst, 1, 0), 0u);
    EXPECT_EQ(rawPixel(dst, 0, 1), 7u);
    EXPECT_EQ(rawPixel(dst, 1, 1), 7u);

    copyRect(dst, 2, src, 3, 1);  // wholly outside: nothing
    // A negative width counts as nothing to copy, not as an error.
    copyRect(dst, 0, src, -4, 1);
    EXPECT_EQ(rawPixel(dst, 0, 0), 15u);
}

// Brute force: least squared distance, first entry on ties.
std::uint32_t nearestIndex(const std::vector<Rgb>& table, Rgb c) {
    std::uint32_t best = 0;
    // The start value is above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0
    // is always taken first. The strict comparison then keeps the earlier of two equal entries.
    int bestD = 1 << 30;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int dr = c.r - table[i].r, dg = c.g - table[i].g, db = c.b - table[i].b;
        if (dr * dr + dg * dg + db * db < bestD) {
            bestD = dr * dr + dg * dg + db * db;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

TEST(CopyRect, IndexedDestinationsTakeTheNearestEntryForEveryColour) {
    std::mt19937 random(7);
    // Six levels per channel, 0 to 255 in steps of 51, allow 216 colours for 1200 pixels.
    auto colour = [&] {
        // Few distinct levels, so that colours repeat and the memo is hit.
        auto level = [&] { return static_cast<std::uint8_t>(random() % 6 * 51); };
        // A braced list evaluates its elements from left to right, so the three draws keep their
        // order and the seed gives the same colours everywhere.
        return Rgb{level(), level(), level()};
    };
    std::vector<Rgb> table;
    for (int i = 0; i < 12; ++i) table.push_back(colour());
    table.push_back(table[3]);  // a duplicate entry is never chosen

    struct Case {
        int srcBpp;
        int dstBpp;
    };
    for (const Case c : {Case{24, 8}, Case{32, 4}, Case{16, 8}, Case{8, 4}, Case{4, 8}}) {
        SCOPED_TRACE(std::to_string(c.srcBpp) + " into " + std::to_string(c.dstBpp));
        std::vector<Rgb> srcTable;
        // A 4 bpp source is given 256 colours as well, but its pixel values are drawn below 1 << 4
        // and so use the first 16.
        for (int i = 0; i < 256 && c.srcBpp <= 8; ++i) srcTable.push_back(colour());
        Bitmap src = makeBitmap(40, 30, c.srcBpp, srcTable);
        Bitmap dst = makeBitmap(40, 30, c.dstBpp, table);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const Rgb v = colour();
                const std::uint32_t raw = c.srcBpp <= 8 ? random() % (1u << c.srcBpp)
                                          : c.srcBpp == 16
                                              ? (v.r >> 3) << 10 | (v.g >> 3) << 5 | v.b >> 3
                                              : bgr(v);
                setRaw(src, x, y, raw);
            }
        copyRect(dst, 0, src, 40, 30);
        // The expected index comes from the colour read back out of the source, so a 16 bpp pixel
        // is matched by its widened 5-bit samples and not by the colour that was drawn.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(rawPixel(dst, x, y), nearestIndex(table, pixelColor(src, x, y)))
                    << x << "," << y;
    }
}

TEST(ResizeAndCopy, EqualsWidthThenHeightThenCopy) {
    struct Case {
        int dstFormat, srcFormat;
        // dx is the destination column where the source's left edge lands. In the first case a
        // left page 3 wide and dx 4 leave column 3 to the fill, and 4 + 3 gives the new width 7.
        std::int32_t dstW, dstH, srcW, srcH, width, height, dx;
    };
    const Case cases[] = {
        {5, 5, 3, 2, 3, 4, 7, 4, 4},   // 24 bpp, taller right page, gutter 1
        {5, 5, 3, 4, 3, 2, 6, 4, 3},   // left page taller
        {5, 5, 4, 3, 3, 3, 5, 3, 2},   // negative gutter: overlap
        {0, 2, 9, 3, 5, 5, 13, 5, 9},  // 1 bpp spread, 8 bpp right page at an odd column
        {1, 0, 3, 2, 3, 3, 5, 3, 1},   // 4 bpp, overlapping by two
        {7, 5, 2, 2, 2, 3, 5, 3, 3},   // alpha spread, black fill
        {3, 6, 2, 2, 3, 1, 5, 2, 2},   // 16 bpp from 32
        {5, 5, 3, 2, 3, 2, 3, 2, 0},   // same size: copy only
        {2, 5, 4, 2, 5, 2, 2, 2, -3},  // right page pushed off the left edge
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        const Format& df = formats()[c.dstFormat];
        const Format& sf = formats()[c.srcFormat];
        SCOPED_TRACE(std::string(sf.name) + " into " + df.name + " at " + std::to_string(c.dx));
        Bitmap left = make(df, c.dstW, c.dstH);
        Bitmap right = make(sf, c.srcW, c.srcH);
        // Random bytes also reach the row padding and, at 4 and 8 bpp, give indexes past the end
        // of the short tables. The one-pass call and the separate steps must treat both alike.
        for (std::size_t i = 0; i < left.byteSize(); ++i) left.pixels[i] = random() % 256;
        for (std::size_t i = 0; i < right.byteSize(); ++i) right.pixels[i] = random() % 256;
        left.fillColor = df.alpha ? kBlack : kWhite;
        Bitmap steps = make(df, c.dstW, c.dstH);
        steps.fillColor = left.fillColor;
        // The reference needs its own copy of the starting pixels, because resizeAndCopy changes
        // its bitmap in place.
        std::memcpy(steps.pixels.get(), left.pixels.get(), left.byteSize());

        // The height asked of the source is that of the result, which may exceed the source. In
        // the second case the right page has 2 of 4 rows, and the rows below it must show the
        // fill.
        resizeAndCopy(left, c.width, c.height, c.dx, right, c.srcW, c.height);
        setWidth(steps, c.width);
        setHeight(steps, c.height);
        copyRect(steps, c.dx, right, c.srcW, c.height);

        ASSERT_EQ(left.byteSize(), steps.byteSize());
        for (std::int32_t y = 0; y < c.height; ++y)
            for (std::int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(rawPixel(left, x, y), rawPixel(steps, x, y)) << x << "," << y;
    }
}

TEST(BlankLike, EveryPixelTheColourInTheBitmapsFormat) {
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        const Bitmap like = make(f, 3, 2);
        const Bitmap blank = blankLike(like, kRed);
        EXPECT_EQ(blank.width, 3);
        EXPECT_EQ(blank.height, 2);
        EXPECT_EQ(blank.format.bpp, like.format.bpp);
        EXPECT_EQ(blank.format.colorTable, like.format.colorTable);
        // The colour argument paints the pixels only. The fill colour for later resizes is white,
        // not the red passed in.
        EXPECT_EQ(blank.fillColor, kWhite);
        // Red is nearer black than white in a black-and-white table.
        const Rgb want = f.bpp == 1 ? kBlack : kRed;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(pixelColor(blank, x, y), want) << x << "," << y;
                if (f.alpha) EXPECT_EQ(rawPixel(blank, x, y) >> 24, 255u);
            }
    }
}

TEST(ShiftColumns, MovesThePictureAndFillsTheColumnsLeftOpen) {
    for (const Format& f : formats()) {
        // The outer columns are black while the fill is white, so a column left open by the shift
        // but not filled would be noticed.
        const std::vector<Rgb> columns = f.bpp == 1
                                             ? std::vector<Rgb>{kBlack, kWhite, kWhite, kBlack}
                                             : std::vector<Rgb>{kBlack, kRed, kBlue, kBlack};
        for (const int dx : {-3, -1, 1, 2}) {
            SCOPED_TRACE(std::string(f.name) + ", dx " + std::to_string(dx));
            Bitmap b = make(f, 4, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) setRaw(b, x, y, encode(f, columns[x]));
            b.fillColor = kWhite;
            shiftColumns(b, dx);
            ASSERT_EQ(b.width, 4);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Column x shows what stood at x - dx. With dx 1, column 0 would come from -1
                    // and takes the fill, column 3 shows old column 2, and old column 3 drops out.
                    const int from = x - dx;
                    const Rgb want = from >= 0 && from < 4 ? columns[from] : kWhite;
                    EXPECT_EQ(pixelColor(b, x, y), want) << x << "," << y;
                }
        }
    }
}

}  // namespace
}  // namespace fv
