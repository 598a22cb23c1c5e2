// BMP reader and writer: header kinds, row order, truncation, RLE expansion, refusals, the exact
// layout the writer produces, alpha division, and write-then-read round trips at every depth.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"

namespace fv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests reading and writing of BMP data separately and then chained. BmpFile::build assembles a
// file in little-endian order through put16 and put32 from whatever fields a test sets, so
// malformed files are as easy to make as valid ones. Output of the writer is collected by written
// and inspected with get16 and get32, and readFailure turns a refused read into its Reason. A
// Bitmap has its top row first while a file with positive height stores the bottom row first,
// which is why expected rows often appear swapped.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
    // The last byte is widened before the shift, because a value of 128 or more moved up by 24
    // bits does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A tiny BMP file builder: the fields as given, masks inside the header from 52 bytes on and
// after it otherwise, 3-byte table entries for the 12-byte header.
struct BmpFile {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 1, bpp = 24;
    std::uint32_t compression = 0, imageSize = 0;
    std::int32_t xPels = 0, yPels = 0;
    std::uint32_t colorsUsed = 0;
    BitMasks masks;
    std::vector<Rgb> table;
    Bytes pixels;

    Bytes build() const {
        Bytes h;
        if (headerSize == 12) {
            put32(h, 12);
            put16(h, static_cast<std::uint32_t>(width));
            put16(h, static_cast<std::uint32_t>(height));
            put16(h, planes);
            put16(h, bpp);
        } else {
            for (std::uint32_t v : {headerSize, static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height)})
                put32(h, v);
            put16(h, planes);
            put16(h, bpp);
            // The literal zero fills the field between colours used and the masks. The masks then
            // start at header offset 40 and end at 52.
            for (std::uint32_t v : {compression, imageSize, static_cast<std::uint32_t>(xPels),
                                    static_cast<std::uint32_t>(yPels), colorsUsed, 0u, masks.red,
                                    masks.green, masks.blue})
                put32(h, v);
            h.resize(std::max<std::size_t>(headerSize, 52), 0);
            // A shorter header is cut back to its stated size, which removes the masks again. With
            // compression 3 they are then appended behind it. A 16-byte header keeps size, width,
            // height, planes and depth.
            if (headerSize < 52) {
                h.resize(headerSize);
                if (compression == 3)
                    for (std::uint32_t v : {masks.red, masks.green, masks.blue}) put32(h, v);
            }
        }
        for (const Rgb& c : table) {
            h.insert(h.end(), {c.b, c.g, c.r});
            if (headerSize != 12) h.push_back(0);
        }
        Bytes file{'B', 'M'};
        put32(file, static_cast<std::uint32_t>(14 + h.size() + pixels.size()));
        put32(file, 0);
        // The pixel offset counts the 14-byte file header plus h, which by now includes the masks
        // and the table.
        put32(file, static_cast<std::uint32_t>(14 + h.size()));
        file.insert(file.end(), h.begin(), h.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

Bytes written(const Bitmap& b) {
    Bytes out;
    writeBmp(b, [&](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    return out;
}

std::vector<Rgb> greys(int n) {
    std::vector<Rgb> t;
    // Red equals the index while green and blue stay at 7 and 9, so a wrong entry and swapped
    // channels both show up.
    for (int i = 0; i < n; ++i) t.push_back(Rgb{static_cast<std::uint8_t>(i), 7, 9});
    return t;
}

// Bytes of one bitmap row, used part only.
Bytes rowBytes(const Bitmap& b, std::int32_t y) {
    // Rounds up to whole bytes: 3 pixels at 4 bpp use 12 bits and give 2.
    const std::size_t used = (static_cast<std::size_t>(b.width) * b.format.bpp + 7) / 8;
    return Bytes(b.row(y), b.row(y) + used);
}

// The reason of the read's failure; nothing when the read succeeds.
std::optional<Reason> readFailure(const Bytes& file) {
    try {
        readBmp(file);
    } catch (const Failure& f) {
        return f.reason();
    }
    return std::nullopt;
}

TEST(BmpRead, ZeroLengthFileIsAnEmptyPage) {
    // Empty input is not an error, unlike the four-byte and five-byte files among the refusals.
    const Bitmap b = readBmp({});
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
}

// A 3 x 2 8 bpp picture, 2 table entries, under every header size the reader takes.
TEST(BmpRead, EveryHeaderSize) {
    for (std::uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 66u, 108u, 124u}) {
        SCOPED_TRACE(size);
        BmpFile f{.headerSize = size,
                  .width = 3,
                  .height = 2,
                  .bpp = 8,
                  .xPels = 2835,
                  .yPels = 1417,
                  .colorsUsed = 2,
                  .table = greys(2)};
        if (size < 36) f.table = greys(256);  // no colours-used field: a full table
        // Each row has 3 used bytes and one of padding to reach a multiple of four. The first
        // group, 1 0 1 0, is therefore expected as row 1.
        f.pixels = {1, 0, 1, 0, 0, 1, 0, 0};  // bottom row first
        const Bitmap b = readBmp(f.build());
        EXPECT_EQ(b.width, 3);
        EXPECT_EQ(b.height, 2);
        EXPECT_EQ(b.format.bpp, 8);
        EXPECT_EQ(b.format.coreHeader, size == 12);
        EXPECT_EQ(b.format.colorTable.size(), size == 12 || size == 16 ? 256u : 2u);
        EXPECT_EQ(b.format.colorTable[1], (Rgb{1, 7, 9}));
        EXPECT_EQ(rowBytes(b, 0), (Bytes{0, 1, 0}));
        EXPECT_EQ(rowBytes(b, 1), (Bytes{1, 0, 1}));
        // A field counts only if the header reaches past its end. The horizontal resolution
        // occupies header bytes 24 to 27 and the vertical one 28 to 31, so the 12-byte and 16-byte
        // headers yield 0 for both.
        EXPECT_EQ(b.format.xPelsPerMeter, size >= 28 ? 2835 : 0);
        EXPECT_EQ(b.format.yPelsPerMeter, size >= 32 ? 1417 : 0);
        EXPECT_FALSE(b.format.alpha || b.format.transparent || b.format.hasMasks);
        EXPECT_TRUE(b.format.ownPalette.empty());
    }
}

TEST(BmpRead, TopDownFileIsUpright) {
    // A negative height says that the top row is stored first. The bitmap reports the height as 2
    // and keeps the rows in file order.
    BmpFile f{.width = 1, .height = -2, .bpp = 24, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}};
    const Bitmap b = readBmp(f.build());
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(rowBytes(b, 0), (Bytes{1, 2, 3}));
    EXPECT_EQ(rowBytes(b, 1), (Bytes{4, 5, 6}));
}

TEST(BmpRead, TruncatedPixelsLeaveTheTopRowsZero) {
    // Six of the twelve bytes are there. Filling from the bottom, row 2 is complete, row 1 gets 4
    // and 5, and the rest stays zero. The read still succeeds.
    BmpFile f{.width = 1, .height = 3, .bpp = 24, .pixels = {1, 2, 3, 0, 4, 5}};
    const Bitmap b = readBmp(f.build());
    EXPECT_EQ(rowBytes(b, 2), (Bytes{1, 2, 3}));
    EXPECT_EQ(rowBytes(b, 1), (Bytes{4, 5, 0}));
    EXPECT_EQ(rowBytes(b, 0), (Bytes{0, 0, 0}));
}

TEST(BmpRead, PixelsFollowTheTableWhateverTheOffsetSays) {
    BmpFile f{.width = 1, .height = 1, .bpp = 24, .pixels = {1, 2, 3, 0}};
    Bytes file = f.build();
    // This is the low byte of the pixel offset, which was 54. The new value points past the end of
    // the 58-byte file, yet the pixels are found.
    file[10] = 200;
    EXPECT_EQ(rowBytes(readBmp(file), 0), (Bytes{1, 2, 3}));
}

TEST(BmpRead, MasksAndPalettesAboveEightBits) {
    BmpFile f{.width = 1,
              .height = 1,
              .bpp = 16,
              .compression = 3,
              .masks = {0xF800, 0x07E0, 0x001F},
              .pixels = {0x34, 0x12, 0, 0}};
    Bitmap b = readBmp(f.build());
    EXPECT_TRUE(b.format.hasMasks);
    EXPECT_EQ(b.format.masks, (BitMasks{0xF800, 0x07E0, 0x001F}));
    EXPECT_EQ(rowBytes(b, 0), (Bytes{0x34, 0x12}));

    // Here the masks lie inside the header and nothing stands between it and the pixels. The
    // fourth pixel byte is kept as stored, but the bitmap is not marked as having alpha.
    f = BmpFile{.headerSize = 124,
                .width = 1,
                .height = 1,
                .bpp = 32,
                .compression = 3,
                .masks = {0xFF, 0xFF00, 0xFF0000},
                .pixels = {1, 2, 3, 4}};
    b = readBmp(f.build());
    EXPECT_EQ(b.format.masks, (BitMasks{0xFF, 0xFF00, 0xFF0000}));
    EXPECT_EQ(rowBytes(b, 0), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(b.format.alpha);

    // A table above 8 bpp is not used for the pixels, so it goes to ownPalette and colorTable
    // stays empty. The reader still has to step over it: without that the row would start with 9
    // and 7 from the first entry.
    f = BmpFile{.width = 1,
                .height = 1,
                .bpp = 16,
                .colorsUsed = 3,
                .table = greys(3),
                .pixels = {1, 2, 0, 0}};
    b = readBmp(f.build());
    EXPECT_FALSE(b.format.hasMasks);
    EXPECT_TRUE(b.format.colorTable.empty());
    EXPECT_EQ(b.format.ownPalette, greys(3));
    EXPECT_EQ(rowBytes(b, 0), (Bytes{1, 2}));
}

// RLE8: run, literal, delta, end of line, end of bitmap; RLE4 alternates nibbles.
TEST(BmpRead, RleExpandsToThirtyTwoBits) {
    const std::vector<Rgb> table = {{10, 11, 12}, {20, 21, 22}, {30, 31, 32}};
    auto px = [](const Bitmap& b, int x, int y) {
        const std::uint8_t* p = b.row(y) + 4 * x;
        return Bytes(p, p + 4);
    };
    // Pixels that the stream never sets are zero, which differs from table entry 0, whose bytes
    // would be 12, 11, 10, 0.
    const Bytes black{0, 0, 0, 0};
    // The literal holds 2 0 1, but after the run of two the row has room for two more, so its 1 is
    // dropped. End of line moves to column 0 of the next row up, y 1. The delta goes one right and
    // one up to column 1 of y 0, and the run of nine fills columns 1 to 3 there.
    BmpFile f{.width = 4,
              .height = 3,
              .bpp = 8,
              .compression = 1,
              .colorsUsed = 3,
              .table = table,
              .pixels = {2, 1, 0, 3, 2, 0, 1, 0,  // bottom row: 1 1 2 0, literal padded
                         0, 0,                    // end of line
                         0, 2, 1, 1,              // delta to (1, 2)
                         9, 2,                    // run clipped to the row
                         0, 1}};                  // end of bitmap
    Bitmap b = readBmp(f.build());
    EXPECT_EQ(b.format.bpp, 32);
    EXPECT_EQ(b.format.ownPalette, table);
    EXPECT_TRUE(b.format.colorTable.empty());
    EXPECT_EQ(px(b, 0, 2), (Bytes{22, 21, 20, 0}));
    EXPECT_EQ(px(b, 2, 2), (Bytes{32, 31, 30, 0}));
    EXPECT_EQ(px(b, 3, 2), (Bytes{12, 11, 10, 0}));
    EXPECT_EQ(px(b, 0, 1), black);  // undefined: left out by end of line
    EXPECT_EQ(px(b, 0, 0), black);  // skipped by the delta
    EXPECT_EQ(px(b, 1, 0), (Bytes{32, 31, 30, 0}));
    EXPECT_EQ(px(b, 3, 0), (Bytes{32, 31, 30, 0}));

    // The byte 0x12 supplies indexes 1 and 2 in turn, high nibble first, so a run of three is 1 2
    // 1. The stream has no end mark and is accepted all the same.
    f = BmpFile{.width = 3,
                .height = 1,
                .bpp = 4,
                .compression = 2,
                .colorsUsed = 3,
                .table = table,
                .pixels = {3, 0x12}};
    b = readBmp(f.build());
    EXPECT_EQ(px(b, 0, 0), (Bytes{22, 21, 20, 0}));
    EXPECT_EQ(px(b, 1, 0), (Bytes{32, 31, 30, 0}));
    EXPECT_EQ(px(b, 2, 0), (Bytes{22, 21, 20, 0}));
}

// Hostile RLE streams stop cleanly inside the image.
TEST(BmpRead, HostileRleStaysInside) {
    const std::vector<Bytes> streams = {
        {0, 2, 255, 255, 255, 1},        // delta far outside, then a run
        {0, 200, 1, 2},                  // literal longer than the data
        {255, 1, 255, 1, 0, 0, 255, 1},  // runs longer than rows
        {0, 2, 1},                       // delta cut short
        {0, 0, 0, 0, 0, 0, 0, 0, 5, 1},  // more lines than the image has
    };
    for (const Bytes& s : streams) {
        // The same bytes are read as RLE4 and as RLE8. In both cases readBmp must return a bitmap
        // of the stated size instead of throwing.
        for (std::uint16_t bpp : {4, 8}) {
            BmpFile f{.width = 2,
                      .height = 2,
                      .bpp = bpp,
                      .compression = bpp == 8 ? 1u : 2u,
                      .colorsUsed = 2,
                      .table = greys(2),
                      .pixels = s};
            const Bitmap b = readBmp(f.build());
            EXPECT_EQ(b.width, 2);
        }
    }
}

TEST(BmpRead, Refusals) {
    struct Case {
        const char* what;
        BmpFile file;
        Reason reason;
    };
    // The cases carry no pixel bytes. Since short pixel data is not a failure, each refusal has to
    // come from the header or the table.
    const Case cases[] = {
        {"planes", {.width = 1, .height = 1, .planes = 2}, Reason::Corrupt},
        {"2 bpp", {.width = 1, .height = 1, .bpp = 2}, Reason::Unsupported},
        {"64 bpp", {.width = 1, .height = 1, .bpp = 64}, Reason::Unsupported},
        {"JPEG inside", {.width = 1, .height = 1, .bpp = 0, .compression = 4}, Reason::Unsupported},
        {"PNG inside", {.width = 1, .height = 1, .bpp = 0, .compression = 5}, Reason::Unsupported},
        {"alpha bit fields",
         {.width = 1, .height = 1, .bpp = 32, .compression = 6},
         Reason::Unsupported},
        {"bit fields at 1 bpp",
         {.headerSize = 64, .width = 1, .height = 1, .bpp = 1, .compression = 3},
         Reason::Unsupported},
        {"RLE8 at 4 bpp",
         {.width = 1, .height = 1, .bpp = 4, .compression = 1},
         Reason::Unsupported},
        {"top-down RLE",
         {.width = 1, .height = -1, .bpp = 8, .compression = 1},
         Reason::Unsupported},
        {"257 colours", {.width = 1, .height = 1, .bpp = 8, .colorsUsed = 257}, Reason::Corrupt},
        {"table cut",
         {.width = 1, .height = 1, .bpp = 8, .colorsUsed = 2, .table = greys(1)},
         Reason::Truncated},
        {"negative width", {.width = -1, .height = 1}, Reason::Corrupt},
        {"zero width", {.width = 0, .height = 335544320}, Reason::Corrupt},
        {"zero height", {.width = 1, .height = 0}, Reason::Corrupt},
        {"huge", {.width = 3000000, .height = 2000000}, Reason::TooLarge},
        {"header size 11", {.headerSize = 11, .width = 1, .height = 1}, Reason::Corrupt},
        {"header size 14", {.headerSize = 14, .width = 1, .height = 1}, Reason::Corrupt},
        {"header beyond file", {.headerSize = 5000, .width = 1, .height = 1}, Reason::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file.build();
        // The builder pads the header with zeros to its full 5000 bytes. Only after this cut does
        // the stated size reach past the end of the file.
        if (c.file.headerSize == 5000) file.resize(200);
        EXPECT_EQ(readFailure(file), c.reason);
    }
    // A wrong signature is reported as such even though the file is also too short. With the right
    // signature, the short length becomes the reason.
    EXPECT_EQ(readFailure({'B', 'A', 0, 0}), Reason::BadSignature);
    EXPECT_EQ(readFailure({'B', 'M', 0, 0, 0}), Reason::Truncated);
}

// A bitmap with a recognisable pattern and zero padding.
Bitmap pattern(std::int32_t w, std::int32_t h, int bpp) {
    Bitmap b;
    allocatePixels(b, w, h, bpp);
    std::memset(b.pixels.get(), 0, b.byteSize());
    // The division by 8 in the loop drops a partly used last byte, which stays zero. Three pixels
    // at 4 bpp have 12 bits, so one byte is set. Bits after the last pixel are therefore never
    // set.
    const std::size_t usedBits = static_cast<std::size_t>(w) * bpp;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::size_t i = 0; i < usedBits / 8; ++i)
            b.row(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 7 + 1);
    if (bpp <= 8) b.format.colorTable = greys(1 << bpp);
    return b;
}

TEST(BmpWrite, InfoHeaderLayout) {
    Bitmap b = pattern(3, 2, 8);
    // Two entries replace the full table, so the file must state 2 colours used at offset 46 and
    // the pixels must start at 14 + 40 + 2 * 4 = 62.
    b.format.colorTable = greys(2);
    b.format.xPelsPerMeter = 3780;
    b.format.yPelsPerMeter = 1890;
    const Bytes f = written(b);
    ASSERT_EQ(f.size(), 14u + 40 + 8 + 8);
    EXPECT_EQ(get16(f, 0), 0x4D42);
    EXPECT_EQ(get32(f, 2), f.size());
    EXPECT_EQ(get32(f, 6), 0u);
    EXPECT_EQ(get32(f, 10), 62u);
    EXPECT_EQ(get32(f, 14), 40u);
    EXPECT_EQ(get32(f, 18), 3u);
    EXPECT_EQ(get32(f, 22), 2u);
    EXPECT_EQ(get16(f, 26), 1);
    EXPECT_EQ(get16(f, 28), 8);
    EXPECT_EQ(get32(f, 30), 0u);
    // The image size counts whole padded rows, 2 rows of 4 bytes, and not the 6 bytes in use.
    EXPECT_EQ(get32(f, 34), 8u);
    EXPECT_EQ(get32(f, 38), 3780u);
    EXPECT_EQ(get32(f, 42), 1890u);
    EXPECT_EQ(get32(f, 46), 2u);
    EXPECT_EQ(get32(f, 50), 0u);
    EXPECT_EQ(get32(f, 58), 0x00010709u);  // entry 1: blue 9, green 7, red 1, 0
    EXPECT_EQ(Bytes(f.begin() + 62, f.end()), (Bytes{b.row(1)[0], b.row(1)[1], b.row(1)[2], 0,
                                                     b.row(0)[0], b.row(0)[1], b.row(0)[2], 0}));
}

TEST(BmpWrite, DefaultMasksAndOwnPalette) {
    for (int bpp : {16, 32}) {
        Bitmap b = pattern(1, 1, bpp);
        // The flag is set without giving mask values, so the writer has to supply them: 5-6-5 at
        // 16 bpp, and one byte per channel with red highest at 32 bpp.
        b.format.hasMasks = true;
        b.format.ownPalette = greys(2);
        const Bytes f = written(b);
        // The 12 bytes of masks come before the palette of two 4-byte entries.
        EXPECT_EQ(get32(f, 10), 14u + 40 + 12 + 8);
        EXPECT_EQ(get32(f, 30), 3u);
        EXPECT_EQ(get32(f, 46), 2u);
        EXPECT_EQ(get32(f, 54), bpp == 16 ? 0xF800u : 0xFF0000u);
        EXPECT_EQ(get32(f, 58), bpp == 16 ? 0x07E0u : 0xFF00u);
        EXPECT_EQ(get32(f, 62), bpp == 16 ? 0x001Fu : 0xFFu);
    }
}

TEST(BmpWrite, CoreHeaderLayout) {
    Bitmap b = pattern(3, 2, 4);
    b.format.coreHeader = true;
    // A core header has no field for the number of colours, so the 5 entries are filled up with
    // zeros to 16. The pixels then start at 14 + 12 + 16 * 3 = 74, which also shows that the own
    // palette is not written.
    b.format.colorTable = greys(5);
    b.format.ownPalette = greys(2);
    const Bytes f = written(b);
    EXPECT_EQ(get32(f, 10), 74u);
    EXPECT_EQ(get32(f, 2), 74u + 8);
    EXPECT_EQ(get32(f, 14), 12u);
    EXPECT_EQ(get16(f, 18), 3);
    EXPECT_EQ(get16(f, 20), 2);
    EXPECT_EQ(get16(f, 22), 1);
    EXPECT_EQ(get16(f, 24), 4);
    EXPECT_EQ((Bytes{f[26 + 3 * 4], f[27 + 3 * 4], f[28 + 3 * 4]}), (Bytes{9, 7, 4}));
    EXPECT_EQ((Bytes{f[26 + 3 * 5], f[27 + 3 * 5], f[28 + 3 * 5]}), (Bytes{0, 0, 0}));
    EXPECT_EQ(f[74], b.row(1)[0]);

    // The core header stores the width in 16 bits, at most 65535. The writer must refuse, since
    // cutting 70000 down would silently store 4464.
    b = pattern(70000, 1, 1);
    b.format.coreHeader = true;
    try {
        written(b);
        ADD_FAILURE() << "a core header cannot hold width 70000";
    } catch (const Failure& e) {
        EXPECT_EQ(e.reason(), Reason::TooLarge);
    }
}

// Premultiplied colours come back divided by alpha, halves rounded up; alpha 0 gives black.
TEST(BmpWrite, AlphaDivision) {
    Bitmap b;
    allocatePixels(b, 4, 1, 32);
    // Each channel becomes value * 255 / alpha. For the first pixel 64 * 255 / 128 is 127.5,
    // rounded to 128. With alpha 2, the value 3 would give 382.5 and is capped at 255, as is 200
    // with alpha 100. There 9 gives 22.95, rounded to 23.
    const Bytes in = {64, 1, 0, 128, 50, 50, 50, 0, 1, 2, 3, 2, 200, 9, 255, 100};
    std::memcpy(b.row(0), in.data(), in.size());
    b.format.alpha = true;
    const Bytes f = written(b);
    EXPECT_EQ(Bytes(f.begin() + 54, f.end()),
              (Bytes{128, 2, 0, 128, 0, 0, 0, 0, 128, 255, 255, 2, 255, 23, 255, 100}));
}

TEST(BmpWrite, PaddingIsZeroWhateverTheBitmapHolds) {
    for (int bpp : {1, 4, 24}) {
        Bitmap b = pattern(3, 1, bpp);
        // Sets the unused bits and bytes at the end of the row too, so zeros there in the output
        // can come only from the writer.
        std::memset(b.row(0), 0xFF, b.stride);
        const Bytes f = written(b);
        const std::size_t at = get32(f, 10);
        // Three pixels take 3, 12 or 72 bits. The rest of the last used byte and the bytes up to a
        // multiple of four must be zero.
        const Bytes expect[] = {{0xE0, 0, 0, 0},
                                {0xFF, 0xF0, 0, 0},
                                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}};
        EXPECT_EQ(Bytes(f.begin() + at, f.end()), expect[bpp == 1 ? 0 : bpp == 4 ? 1 : 2]);
    }
}

// What the writer writes, the reader reads back: pixels, depth, table, masks, marks.
TEST(BmpRoundTrip, EveryDepthBothLayouts) {
    for (bool core : {false, true}) {
        for (int bpp : {1, 4, 8, 16, 24, 32}) {
            for (bool masks : {false, true}) {
                // Masks are tried only at 16 and 32 bpp, and only with the longer header.
                if (masks && (core || (bpp != 16 && bpp != 32))) continue;
                SCOPED_TRACE(testing::Message()
                             << bpp << " bpp core " << core << " masks " << masks);
                Bitmap b = pattern(5, 3, bpp);
                b.format.coreHeader = core;
                b.format.hasMasks = masks;
                // These 5-5-5 masks differ from the defaults the writer supplies by itself, so a
                // writer that ignored the given ones would be caught.
                if (masks) b.format.masks = {0x7C00, 0x03E0, 0x001F};
                // A core header has no place for a palette of its own above 8 bpp or for the
                // resolution. Setting them there would make the comparisons after the read fail.
                if (bpp > 8 && !core) b.format.ownPalette = greys(3);
                if (!core) b.format.xPelsPerMeter = 100, b.format.yPelsPerMeter = 200;
                const Bitmap r = readBmp(written(b));
                EXPECT_EQ(r.width, 5);
                EXPECT_EQ(r.height, 3);
                EXPECT_EQ(r.format.bpp, bpp);
                EXPECT_EQ(r.format.coreHeader, core);
                EXPECT_EQ(r.format.colorTable, b.format.colorTable);
                EXPECT_EQ(r.format.ownPalette, b.format.ownPalette);
                EXPECT_EQ(r.format.hasMasks, masks);
                EXPECT_EQ(r.format.masks, b.format.masks);
                EXPECT_EQ(r.format.xPelsPerMeter, b.format.xPelsPerMeter);
                ASSERT_EQ(r.stride, b.stride);
                // The comparison covers the padding too. It works because pattern leaves the
                // padding zero and the writer stores zeros there.
                EXPECT_EQ(std::memcmp(r.pixels.get(), b.pixels.get(), b.byteSize()), 0);
            }
        }
    }
}

// The 0 x 0 page of a zero-length file is written as headers only; reading such a file back
// fails, since only a zero-length file is an empty page.
TEST(BmpWrite, EmptyPageIsHeadersOnly) {
    Bitmap empty;
    allocatePixels(empty, 0, 0, 24);
    const Bytes f = written(empty);
    // The size is 14 + 40 bytes: at 24 bpp there is no table, and no rows follow.
    EXPECT_EQ(f.size(), 54u);
    EXPECT_EQ(get32(f, 18), 0u);
    EXPECT_EQ(get32(f, 22), 0u);
    EXPECT_EQ(readFailure(f), Reason::Corrupt);
}

}  // namespace
}  // namespace fv
