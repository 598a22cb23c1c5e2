// TIFF reader: one table of kinds (photometric x bits x compression x strips or tiles x
// orientation) written by libtiff with known samples and read to the expected page; the
// stored resolution; the files it refuses and why; the PDF probe's choice of what passes as
// it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/failure.h"
#include "image/pixel_convert.h"
#include "image/png_writer.h"
#include "image/tiff_probe.h"
#include "image/tiff_reader.h"
#include "test_support/bitmap_maker.h"
#include "test_support/outcome_list.h"
#include "test_support/tiff_maker.h"

namespace fv {
namespace {

using test::TiffLayout;

// A 1-bit row takes 5 bytes with 3 bits left over. Tiles of 16 make a grid of 3 by 2 with the
// right column and bottom row partly filled. Strips of 5 rows end in a strip of one.
constexpr std::uint32_t kWidth = 37, kHeight = 21;  // partial tiles, bytes and strips

// The 8-bit value of sample s at (x, y): a gradient smooth enough for JPEG, different in every
// sample.
unsigned base(std::uint32_t x, std::uint32_t y, int s) {
    // The largest value, for sample 3 at (36, 20), is 144 + 60 + 48 = 252, so the mask never cuts
    // in and the gradient has no jump that JPEG would smear.
    return (x * 4 + y * 3 + static_cast<unsigned>(s) * 16) & 0xFF;
}

// The stored sample at the file's depth.
unsigned stored(const TiffLayout& layout, std::uint32_t x, std::uint32_t y, int s) {
    // At (5, 3) sample 0 has the value 20 + 9 = 29: stored as 29 at 8 bits, 1 at 4 bits, 0 at 2
    // bits and 29 x 256 + 5 = 7429 at 16 bits.
    const unsigned v = base(x, y, s);
    switch (layout.bits) {
        case 1:
            // One bit cannot hold a gradient, so the picture is a checkerboard of blocks 3 wide
            // and 2 high. The 3-pixel steps do not line up with byte borders.
            return (x / 3 + y / 2) % 2;
        case 16:
            return v * 256 + (x & 0x5F);  // the low byte is dropped
        default:
            return v >> (8 - layout.bits);
    }
}

// Fills layout.rows from `stored`.
TiffLayout withSamples(TiffLayout layout) {
    layout.width = kWidth;
    layout.height = kHeight;
    // Starts from zeros because samples of less than 8 bits are put in with OR; leftover bits
    // would mix into them. The size has to be set first, as rowBytes depends on the width.
    layout.rows.assign(layout.rowBytes() * layout.height, 0);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        std::uint8_t* row = &layout.rows[y * layout.rowBytes()];
        for (std::uint32_t x = 0; x < layout.width; ++x)
            for (int s = 0; s < layout.samples; ++s) {
                const unsigned v = stored(layout, x, y, s);
                const std::size_t i = std::size_t{x} * layout.samples + s;
                if (layout.bits == 16) {
                    const auto w = static_cast<std::uint16_t>(v);
                    // Stores the sample in the machine's own byte order. memcpy makes the write
                    // valid at whatever address the row starts.
                    std::memcpy(row + 2 * i, &w, 2);
                } else if (layout.bits == 8) {
                    row[i] = static_cast<std::uint8_t>(v);
                } else {
                    const std::size_t bit = i * layout.bits;
                    // The first sample takes the highest bits. A 2-bit sample at x = 5 starts at
                    // bit 10: byte 1, shift 8 - 2 - 2 = 4.
                    row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - layout.bits - bit % 8));
                }
            }
    }
    return layout;
}

// Stretches a stored sample to 0..255 so that the largest value becomes 255: 3 x 85 and 15 x 17.
// Sixteen bits keep the high byte, which brings back the value that `stored` multiplied by 256.
std::uint8_t eight(const TiffLayout& layout, unsigned v) {
    switch (layout.bits) {
        case 1:
            return v ? 255 : 0;
        case 2:
            return static_cast<std::uint8_t>(v * 85);
        case 4:
            return static_cast<std::uint8_t>(v * 17);
        case 16:
            return static_cast<std::uint8_t>(v >> 8);
        default:
            return static_cast<std::uint8_t>(v);
    }
}

// Adding 127 rounds to the nearest: 100 at alpha 2 is 200 / 255 = 0.78 and gives 1. Alpha 255
// leaves the colour unchanged and alpha 0 gives 0.
std::uint8_t premultiplied(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// The colour the page shows for stored pixel (x, y).
Rgb expected(const TiffLayout& layout, std::uint32_t x, std::uint32_t y) {
    // Works the colour out from `stored` alone, not from the file or the rows, so the expected
    // value owes nothing to the reader under test.
    const auto sample = [&](int s) { return stored(layout, x, y, s); };
    // Associated alpha means that the colours were multiplied before they were stored, so they are
    // expected as they are. Multiplying them again would darken them.
    const bool associated = layout.extraSample == EXTRASAMPLE_ASSOCALPHA;
    switch (layout.photometric) {
        case PHOTOMETRIC_PALETTE: {
            // The colour map holds all reds, then all greens, then all blues, n of each, as 16-bit
            // values. Entry i is therefore found at i, n + i and 2n + i, and the high byte is the
            // colour shown.
            const std::size_t n = layout.colormap.size() / 3, i = sample(0);
            return {static_cast<std::uint8_t>(layout.colormap[i] >> 8),
                    static_cast<std::uint8_t>(layout.colormap[n + i] >> 8),
                    static_cast<std::uint8_t>(layout.colormap[2 * n + i] >> 8)};
        }
        case PHOTOMETRIC_SEPARATED: {
            // What the ink leaves of the paper, in 0..255. Each channel is the product with what
            // black leaves, divided by 255 and cut off. At (0, 0) the inks are 0, 16, 32, 48,
            // which gives 207, 194, 181.
            const auto paper = [&](int s) { return 255u - sample(s); };
            return {static_cast<std::uint8_t>(paper(0) * paper(3) / 255),
                    static_cast<std::uint8_t>(paper(1) * paper(3) / 255),
                    static_cast<std::uint8_t>(paper(2) * paper(3) / 255)};
        }
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_YCBCR: {
            Rgb c{eight(layout, sample(0)), eight(layout, sample(1)), eight(layout, sample(2))};
            // A fourth sample without the associated mark is plain alpha, and the page holds the
            // colour already multiplied by it. YCbCr kinds share this branch because their layout
            // rows are given as RGB.
            if (layout.samples == 4 && !associated) {
                const unsigned a = eight(layout, sample(3));
                c = {premultiplied(c.r, a), premultiplied(c.g, a), premultiplied(c.b, a)};
            }
            return c;
        }
        default: {
            std::uint8_t g = eight(layout, sample(0));
            // Turned over after scaling, so one subtraction serves each depth: a 4-bit 1 becomes
            // 17 and then 238.
            if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                g = static_cast<std::uint8_t>(255 - g);
            if (layout.samples == 2 && !associated) g = premultiplied(g, eight(layout, sample(1)));
            return {g, g, g};
        }
    }
}

// Where stored pixel (x, y) is shown, by the orientation tag's own words: "row 0 is the
// visual ..., column 0 is the visual ...".
std::pair<std::uint32_t, std::uint32_t> shownAt(int orientation, std::uint32_t x, std::uint32_t y) {
    // Width and height are those of the stored picture. Orientations 5 to 8 swap the axes, so
    // their results lie on a page of 21 x 37. With 6, stored (0, 0) is shown at (20, 0), the top
    // right corner, and stored (36, 0) at (20, 36) below it.
    const std::uint32_t w = kWidth, h = kHeight;
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};  // top, right
        case 3:
            return {w - 1 - x, h - 1 - y};  // bottom, right
        case 4:
            return {x, h - 1 - y};  // bottom, left
        case 5:
            return {y, x};  // left, top
        case 6:
            return {h - 1 - y, x};  // right, top
        case 7:
            return {h - 1 - y, w - 1 - x};  // right, bottom
        case 8:
            return {y, w - 1 - x};  // left, bottom
        default:
            return {x, y};
    }
}

// Builds the map in the order `expected` indexes it, n values per channel. The multiplier scatters
// neighbouring entries: reds 0, 1 and 2 are 7, 40510 and 15477, shown as 0, 158 and 60, so a wrong
// index is easy to see.
std::vector<std::uint16_t> colormap(int bits) {
    std::vector<std::uint16_t> map;
    const int n = 1 << bits;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i)
            map.push_back(static_cast<std::uint16_t>((i * 40503 + c * 21011 + 7) & 0xFFFF));
    return map;
}

struct Kind {
    const char* what;
    TiffLayout layout;
    // Depth of the page, not of the file: 2-bit samples are read to 4 bpp, 16-bit grey to 8,
    // 16-bit RGB to 24, and pictures with alpha or four inks to 32.
    int bpp;
    int tolerance = 0;  // JPEG: the largest difference of a sample
};

// Describes the format only; the size and samples come later from withSamples. Zeros leave things
// out: rowsPerStrip 0 is used for one strip, tile 0 for no tiles, and orientation 0 is treated as
// 1 by the test.
TiffLayout layout(std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                  std::uint16_t compression, std::uint32_t rowsPerStrip = 0, std::uint32_t tile = 0,
                  std::uint16_t orientation = 0) {
    TiffLayout s;
    s.photometric = photometric;
    s.bits = bits;
    s.samples = samples;
    s.compression = compression;
    s.rowsPerStrip = rowsPerStrip;
    s.tile = tile;
    s.orientation = orientation;
    // A palette needs one map entry for each value the depth can hold, so the map is made to fit
    // `bits`.
    if (photometric == PHOTOMETRIC_PALETTE) s.colormap = colormap(bits);
    return s;
}

// Changes a copy, so the rarer settings can be set within a table row. It takes a plain function
// pointer; the lambdas passed must not capture anything.
TiffLayout with(TiffLayout s, void (*change)(TiffLayout&)) {
    change(s);
    return s;
}

// Each kind is filled with samples, written by libtiff and read back, then compared with
// `expected` at the place shownAt names. A new kind needs only a table row, as long as those two
// helpers know its photometric and orientation.
TEST(TiffReader, ReadsEveryKindToThePageAPngOrBmpOfItsKindGives) {
    constexpr auto black = PHOTOMETRIC_MINISBLACK, white = PHOTOMETRIC_MINISWHITE;
    constexpr auto rgb = PHOTOMETRIC_RGB, palette = PHOTOMETRIC_PALETTE;
    // Lossless kinds must match exactly. JPEG ones get a tolerance, the widest for YCbCr, where
    // the colour conversion adds its own error to that of the compression.
    const Kind kinds[] = {
        {"1-bit black-is-zero, none, strips of 5", layout(black, 1, 1, COMPRESSION_NONE, 5), 1},
        {"1-bit white-is-zero, G4, one strip", layout(white, 1, 1, COMPRESSION_CCITTFAX4), 1},
        {"1-bit white-is-zero, G3 1-D, strips of 8", layout(white, 1, 1, COMPRESSION_CCITTFAX3, 8),
         1},
        {"1-bit black-is-zero, G3 2-D with fill bits",
         with(layout(black, 1, 1, COMPRESSION_CCITTFAX3),
              [](TiffLayout& s) { s.faxOptions = GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS; }),
         1},
        {"1-bit white-is-zero, G4, tiles", layout(white, 1, 1, COMPRESSION_CCITTFAX4, 0, 16), 1},
        {"1-bit, PackBits, bits least significant first",
         with(layout(white, 1, 1, COMPRESSION_PACKBITS),
              [](TiffLayout& s) { s.fillOrder = FILLORDER_LSB2MSB; }),
         1},
        {"1-bit, G4, turned right", layout(white, 1, 1, COMPRESSION_CCITTFAX4, 0, 0, 6), 1},
        {"2-bit grey, LZW", layout(black, 2, 1, COMPRESSION_LZW), 4},
        {"2-bit white-is-zero, PackBits, tiles", layout(white, 2, 1, COMPRESSION_PACKBITS, 0, 16),
         4},
        {"4-bit white-is-zero, Deflate", layout(white, 4, 1, COMPRESSION_ADOBE_DEFLATE, 4), 4},
        {"4-bit grey, none, turned half round", layout(black, 4, 1, COMPRESSION_NONE, 0, 0, 3), 4},
        {"8-bit grey, LZW with the predictor, tiles",
         with(layout(black, 8, 1, COMPRESSION_LZW, 0, 16), [](TiffLayout& s) { s.predictor = 2; }),
         8},
        {"8-bit white-is-zero, PackBits", layout(white, 8, 1, COMPRESSION_PACKBITS, 3), 8},
        {"8-bit grey, none, upside down", layout(black, 8, 1, COMPRESSION_NONE, 0, 0, 4), 8},
        {"8-bit grey, none, across the diagonal", layout(black, 8, 1, COMPRESSION_NONE, 0, 0, 5),
         8},
        {"8-bit grey, none, across the other diagonal",
         layout(black, 8, 1, COMPRESSION_NONE, 0, 0, 7), 8},
        {"16-bit grey, Deflate with the predictor",
         with(layout(black, 16, 1, COMPRESSION_ADOBE_DEFLATE),
              [](TiffLayout& s) { s.predictor = 2; }),
         8},
        {"8-bit grey, JPEG", layout(black, 8, 1, COMPRESSION_JPEG, 16), 8, 6},
        {"grey and unassociated alpha, 8 bits",
         with(layout(black, 8, 2, COMPRESSION_LZW),
              [](TiffLayout& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; }),
         32},
        {"1-bit palette, PackBits", layout(palette, 1, 1, COMPRESSION_PACKBITS), 1},
        {"2-bit palette, none, tiles", layout(palette, 2, 1, COMPRESSION_NONE, 0, 32), 4},
        {"4-bit palette, LZW", layout(palette, 4, 1, COMPRESSION_LZW, 7), 4},
        {"8-bit palette, Deflate", layout(palette, 8, 1, COMPRESSION_ADOBE_DEFLATE), 8},
        {"8-bit RGB, none", layout(rgb, 8, 3, COMPRESSION_NONE, 2), 24},
        {"8-bit RGB, Deflate with the predictor, tiles",
         with(layout(rgb, 8, 3, COMPRESSION_ADOBE_DEFLATE, 0, 16),
              [](TiffLayout& s) { s.predictor = 2; }),
         24},
        {"8-bit RGB, PackBits, mirrored", layout(rgb, 8, 3, COMPRESSION_PACKBITS, 0, 0, 2), 24},
        {"16-bit RGB, LZW", layout(rgb, 16, 3, COMPRESSION_LZW, 5), 24},
        {"8-bit RGB, JPEG", layout(rgb, 8, 3, COMPRESSION_JPEG, 16), 24, 8},
        {"8-bit YCbCr, JPEG, tiles", layout(PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, 0, 16), 24,
         24},
        {"8-bit YCbCr, JPEG, strips of 16", layout(PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, 16),
         24, 24},
        {"8-bit RGBA unassociated, LZW",
         with(layout(rgb, 8, 4, COMPRESSION_LZW),
              [](TiffLayout& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; }),
         32},
        {"16-bit RGBA associated, Deflate, tiles",
         with(layout(rgb, 16, 4, COMPRESSION_ADOBE_DEFLATE, 0, 16),
              [](TiffLayout& s) { s.extraSample = EXTRASAMPLE_ASSOCALPHA; }),
         32},
        {"8-bit CMYK, none", layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE), 32},
        {"8-bit CMYK, LZW, turned left",
         layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW, 0, 0, 8), 32},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const TiffLayout s = withSamples(k.layout);
        const Bitmap page = readTiff(test::tiffBytes(s));
        // A layout without the tag holds 0, which is read like 1, the upright picture.
        const int orientation = std::max<int>(s.orientation, 1);
        // The four orientations that exchange rows and columns, so the page must be 21 wide and 37
        // high.
        const bool across = orientation >= 5;
        ASSERT_EQ(page.width, static_cast<std::int32_t>(across ? kHeight : kWidth));
        ASSERT_EQ(page.height, static_cast<std::int32_t>(across ? kWidth : kHeight));
        EXPECT_EQ(page.format.bpp, k.bpp);
        EXPECT_EQ(page.format.alpha, s.extraSample == EXTRASAMPLE_UNASSALPHA ||
                                         s.extraSample == EXTRASAMPLE_ASSOCALPHA);
        // White-is-zero files are held to the same black and white table, so the reader has to
        // turn the bits over and cannot swap the table instead.
        if (s.photometric != PHOTOMETRIC_PALETTE && k.bpp == 1)
            EXPECT_EQ(page.format.colorTable, (std::vector<Rgb>{kBlack, kWhite}));
        // Counts the wrong pixels but reports the first three only; a kind read wrongly could
        // otherwise print up to 37 x 21 = 777 messages.
        int wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // Goes through the stored pixels and looks up where each is shown. The mapping is
                // one to one, so every page pixel is compared exactly once.
                const auto [X, Y] = shownAt(orientation, x, y);
                const Rgb want = expected(s, x, y);
                const Rgb got =
                    pixelColor(page, static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
                const auto off = [&](std::uint8_t a, std::uint8_t b) {
                    // The bytes are widened to int before the subtraction, so 3 - 250 is -247 and
                    // does not wrap. A difference equal to the tolerance still passes.
                    return std::abs(a - b) > k.tolerance;
                };
                if (off(want.r, got.r) || off(want.g, got.g) || off(want.b, got.b)) {
                    if (wrong++ < 3)
                        ADD_FAILURE() << "(" << x << ", " << y << "): want " << int(want.r) << ","
                                      << int(want.g) << "," << int(want.b) << " got " << int(got.r)
                                      << "," << int(got.g) << "," << int(got.b);
                }
            }
        if (s.extraSample == EXTRASAMPLE_UNASSALPHA || s.extraSample == EXTRASAMPLE_ASSOCALPHA) {
            // Alpha is the top byte of the raw 32-bit pixel. Stored and shown positions are the
            // same here because no kind with alpha is turned. At (5, 3) the fourth sample is 29 +
            // 48 = 77, and the second sample of a grey picture 29 + 16 = 45.
            const std::uint32_t a = test::rawPixel(page, 5, 3) >> 24;
            EXPECT_EQ(a, eight(s, stored(s, 5, 3, s.samples - 1)));
        }
    }
}

// A page's bytes depend on its pixels alone: the bits after a 1-bit row's last pixel are 0.
TEST(TiffReader, RowPaddingIsClean) {
    TiffLayout s = withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE));
    // Zeroes the spare bits too. Turning whole bytes over would set them along with the pixels,
    // which is what the checks below would notice.
    std::fill(s.rows.begin(), s.rows.end(), 0x00);  // white-is-zero: every bit turns to 1
    const Bitmap page = readTiff(test::tiffBytes(s));
    for (std::int32_t y = 0; y < page.height; ++y) {
        const std::uint8_t* row = page.row(y);
        // The last five pixels fill the top bits, 11111000. The bytes after it only pad the row to
        // its stride and must be zero as well.
        EXPECT_EQ(row[4], 0xF8) << y;  // 37 = 4 x 8 + 5
        for (std::size_t i = 5; i < page.stride; ++i) EXPECT_EQ(row[i], 0) << y;
    }
}

TEST(TiffReader, HeaderGivesTheShownSizeAndTheCost) {
    // Orientation 6 turns the picture, so the header must give 21 x 37 although the file's own
    // tags say 37 x 21.
    const TiffLayout s = withSamples(layout(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, 4, 0, 6));
    const PageHeader h = readTiffHeader(test::tiffBytes(s));
    EXPECT_EQ(h.width, static_cast<std::int32_t>(kHeight));
    EXPECT_EQ(h.height, static_cast<std::int32_t>(kWidth));
    EXPECT_EQ(h.bpp, 24);
    const std::size_t page = rowStride(kWidth, 24) * kHeight;
    // The row is 37 x 3 = 111 bytes. The page counts twice because turning needs the stored and
    // the turned picture in memory at the same time. A change in how the reader allocates has to
    // be followed here.
    EXPECT_EQ(h.decodeBytes, page + kWidth * 3 + page);  // the page, a row, the turned copy
}

TEST(TiffReader, StoredResolution) {
    struct Case {
        const char* what;
        float x;
        std::uint16_t unit;
        std::optional<int> dpi;
    };
    // 472.44 per centimetre is 472.44 x 2.54 = 1199.998, which must round to 1200 and not be cut
    // to 1199. An x of 0 makes the file without resolution tags.
    const Case cases[] = {
        {"1200 per inch", 1200, RESUNIT_INCH, 1200},
        {"472.44 per centimetre", 472.44f, RESUNIT_CENTIMETER, 1200},
        {"no unit: an aspect ratio", 300, RESUNIT_NONE, std::nullopt},
        {"no resolution tags", 0, RESUNIT_INCH, std::nullopt},
    };
    for (const Case& c : cases) {
        TiffLayout s = withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4));
        s.xResolution = c.x;
        s.resolutionUnit = c.unit;
        EXPECT_EQ(tiffStoredDpi(test::tiffBytes(s)), c.dpi) << c.what;
    }
    const Bitmap png = test::makeBitmap(2, 2, 24);
    // Bytes that are no TIFF give an empty result here, whereas readTiff throws BadSignature for
    // them.
    EXPECT_EQ(tiffStoredDpi(test::encodeToBytes(writePng, png)), std::nullopt);
}

TEST(TiffReader, RefusesWhatItDoesNotRead) {
    const TiffLayout g4 = withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4));
    TiffLayout two = g4;
    two.images = 2;
    test::Bytes longStrip = test::tiffBytes(g4);
    // The picture is only 105 bytes even unpacked, so a strip of 4000 bytes runs past the end of
    // the file. The directory itself stays whole.
    test::setTagValue(longStrip, TIFFTAG_STRIPBYTECOUNTS, 4000);
    test::Bytes huge = test::tiffBytes(withSamples(layout(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW)));
    // Only the tags change, the data stays small. At three bytes a pixel the page would need
    // 30,000,000,000 bytes, so the refusal has to come from the directory and not from a failed
    // allocation.
    test::setTagValue(huge, TIFFTAG_IMAGEWIDTH, 100000);
    test::setTagValue(huge, TIFFTAG_IMAGELENGTH, 100000);
    test::setTagValue(huge, TIFFTAG_ROWSPERSTRIP, 1);
    struct Case {
        const char* what;
        test::Bytes file;
        Reason reason;
        const char* says;
        // False for the long strip: reading the header does not have to look at the strip's data,
        // so only the full read must fail.
        bool headerToo = true;  // the directory alone shows it
    };
    const Case cases[] = {
        {"two images", test::tiffBytes(two), Reason::SeveralImages, "holds 2 images"},
        {"a PNG", test::encodeToBytes(writePng, test::makeBitmap(2, 2, 24)), Reason::BadSignature,
         "not a TIFF file"},
        {"a strip beyond the end", longStrip, Reason::Truncated, "ends early", false},
        {"a file cut short",
         [&] {
             test::Bytes b = test::tiffBytes(g4);
             b.resize(b.size() / 2);
             return b;
         }(),
         Reason::Truncated, "TIFF"},
        {"100000 x 100000", huge, Reason::TooLarge, "image too large"},
    };
    for (const Case& c : cases) {
        // Runs a case through both entry points, which must give the same reason and the same
        // words. A caller may thus trust the header's refusal without a full read.
        for (const bool header : {true, false}) {
            if (header && !c.headerToo) continue;
            SCOPED_TRACE(std::string(c.what) + (header ? ", header" : ", read"));
            try {
                if (header)
                    readTiffHeader(c.file);
                else
                    readTiff(c.file);
                // Reached only when nothing was thrown. An exception other than Failure is not
                // caught below and fails the test too.
                ADD_FAILURE() << "read";
            } catch (const Failure& f) {
                EXPECT_EQ(f.reason(), c.reason) << f.message();
                // Looks for a part of the message, so the text around it may change without
                // touching the table.
                EXPECT_NE(f.message().find(c.says), std::string::npos) << f.message();
            }
        }
    }
}

TEST(TiffProbe, PassesFaxAndCmykDataAsItIs) {
    struct Case {
        const char* what;
        TiffLayout layout;
        bool passes;
        // The K value of a PDF's fax filter: negative for G4, 0 for one-dimensional G3, positive
        // for mixed G3. The CMYK cases leave the fax fields unread, and the fax cases leave `rows`
        // unread.
        int k = -1;
        // In a black-is-zero file the coder's black runs stand for 1 bits, which show as white.
        // With the flag set the PDF's decoder puts out 1 for those runs, so the picture keeps its
        // colours without being coded again.
        bool blackIs1 = false;
        bool byteAlign = false;
        PdfTiffRows rows = {};  // CMYK
    };
    // The options must be in the layout before it is written, as they decide how libtiff codes the
    // rows; the samples do not depend on them.
    const auto fax = [](std::uint16_t photometric, std::uint16_t compression, std::uint32_t options,
                        std::uint32_t rowsPerStrip = 0, std::uint32_t tile = 0,
                        std::uint16_t orientation = 0) {
        TiffLayout s = layout(photometric, 1, 1, compression, rowsPerStrip, tile, orientation);
        s.faxOptions = options;
        return withSamples(s);
    };
    // Data passes when it forms one stream in shown order. Two fax strips (11 and 10 rows) or
    // several LZW strips are each coded from a fresh start and cannot simply be joined. A 48-pixel
    // tile codes rows wider than the 37 of the image, and a turned picture is stored in another
    // order. Uncompressed rows can be joined, so CMYK strips of 5 pass.
    const Case cases[] = {
        {"G4, white is zero", fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0), true, -1},
        {"G4, black is zero", fax(PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4, 0), true, -1,
         true},
        {"G3 1-D", fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 0), true, 0},
        {"G3 2-D, fill bits",
         fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3,
             GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS),
         true, 1, false, true},
        {"G4 in two strips", fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, 11), false},
        {"G4 in tiles larger than the image",
         fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, 0, 48), false},
        {"G4 turned", fax(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, 0, 0, 3), false},
        {"1-bit LZW", withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_LZW)), false},
        {"8-bit grey", withSamples(layout(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE)), false},
        {"CMYK rows in strips of 5",
         withSamples(layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, 5)), true},
        {"CMYK, one strip of LZW with the predictor",
         with(withSamples(layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW)),
              [](TiffLayout& s) { s.predictor = 2; }),
         true,
         0,
         false,
         false,
         {PdfTiffRows::Compression::Lzw, true}},
        {"CMYK, one strip of Deflate",
         withSamples(layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_ADOBE_DEFLATE)),
         true,
         0,
         false,
         false,
         {PdfTiffRows::Compression::Deflate, false}},
        {"CMYK, LZW in strips of 5",
         withSamples(layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW, 5)), false},
        {"CMYK, turned",
         withSamples(layout(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, 0, 0, 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::Bytes file = test::tiffBytes(c.layout);
        const std::optional<PdfPassThrough> own = tiffForPdf(file, {});
        // An empty result is not an error: it says that the data cannot go in as it is. ASSERT is
        // needed, since the lines below use the value.
        ASSERT_EQ(own.has_value(), c.passes);
        if (!own) continue;
        EXPECT_EQ(own->image.width, static_cast<std::int32_t>(kWidth));
        EXPECT_EQ(own->image.height, static_cast<std::int32_t>(kHeight));
        if (c.layout.photometric == PHOTOMETRIC_SEPARATED) {
            EXPECT_EQ(own->image.encoding, PdfEncoding::TiffRows);
            EXPECT_EQ(own->image.colors, PdfColors::Cmyk);
            EXPECT_EQ(own->image.tiffRows.compression, c.rows.compression);
            EXPECT_EQ(own->image.tiffRows.predictor, c.rows.predictor);
            // Rows as they are: the samples themselves, every strip's in order.
            if (c.rows.compression == PdfTiffRows::Compression::None) {
                // Joined in order, the pieces must give 21 rows of 37 x 4 = 148 bytes, 3108 in
                // all. A piece lost, repeated or out of place changes the result.
                test::Bytes joined;
                for (const auto piece : own->data)
                    joined.insert(joined.end(), piece.begin(), piece.end());
                EXPECT_EQ(joined, c.layout.rows);
            }
            continue;
        }
        EXPECT_EQ(own->image.encoding, PdfEncoding::Ccitt);
        EXPECT_EQ(own->image.ccitt.k, c.k);
        EXPECT_EQ(own->image.ccitt.blackIs1, c.blackIs1);
        EXPECT_EQ(own->image.ccitt.encodedByteAlign, c.byteAlign);
        // The data is the strip's bytes within the file.
        ASSERT_EQ(own->data.size(), 1u);
        // Subtracting the pointers works because the data is a view into `file` and not a copy. It
        // also means that the file's bytes have to outlive the result.
        EXPECT_EQ(static_cast<std::size_t>(own->data[0].data() - file.data()),
                  test::tagValue(file, TIFFTAG_STRIPOFFSETS));
        EXPECT_EQ(own->data[0].size(), test::tagValue(file, TIFFTAG_STRIPBYTECOUNTS));
    }
}

// The probe refuses what the reader refuses, for the same reason.
TEST(TiffProbe, RefusesAsTheReaderDoes) {
    TiffLayout two = withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4));
    two.images = 3;
    test::Bytes damaged =
        test::tiffBytes(withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4)));
    // The bytes are still in the file, but the directory grants the strip only 3 of them, too few
    // for 21 rows. This differs from the strip that runs past the end of the file.
    test::setTagValue(damaged, TIFFTAG_STRIPBYTECOUNTS, 3);  // the data ends before the rows do
    // Fax data of its full length whose codes turn to zeros halfway: only decoding sees it.
    const auto spoiled = [](std::uint16_t compression) {
        test::Bytes file =
            test::tiffBytes(withSamples(layout(PHOTOMETRIC_MINISWHITE, 1, 1, compression)));
        const std::size_t offset = test::tagValue(file, TIFFTAG_STRIPOFFSETS);
        const std::size_t count = test::tagValue(file, TIFFTAG_STRIPBYTECOUNTS);
        // The first half stays valid, so decoding starts well and fails on the way. Offset and
        // count are unchanged, and the directory gives no hint. `at` throws if the tags should
        // ever point outside the file.
        for (std::size_t i = count / 2; i < count; ++i) file.at(offset + i) = 0;
        return file;
    };
    for (const test::Bytes& file : {test::tiffBytes(two), damaged, spoiled(COMPRESSION_CCITTFAX4),
                                    spoiled(COMPRESSION_CCITTFAX3)}) {
        // Internal stands for "nothing was thrown". Without it a file that both of them accept
        // would count as agreement.
        Reason probe = Reason::Internal, reader = Reason::Internal;
        try {
            tiffForPdf(file, {});
        } catch (const Failure& f) {
            probe = f.reason();
        }
        try {
            readTiff(file);
        } catch (const Failure& f) {
            reader = f.reason();
        }
        // Must hold for the next comparison to mean anything: the reader really refused the file,
        // and for a reason other than the start value.
        EXPECT_NE(reader, Reason::Internal);
        EXPECT_EQ(probe, reader);
    }
}

// Our own small files of every kind (tests/corpora/tiff/made, written by make_tiff_files): each
// file's outcome, a hash of its page or the failure's reason, as data/tiff_expected.txt says.
TEST(TiffConformance, MadeFiles) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FOLIVANE_CORPORA) / "tiff" / "made";
    // ASSERT stops here with a clear message; going on would make the directory iterator throw.
    ASSERT_TRUE(fs::is_directory(folder)) << "no TIFF files at " << folder;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tif") names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, while the outcomes are compared as one text, so the
    // names have to be sorted.
    std::sort(names.begin(), names.end());
    // A folder without .tif files would otherwise run the loop zero times and check no file at
    // all.
    ASSERT_FALSE(names.empty());
    std::ostringstream actual;
    for (const std::string& name : names) {
        // Takes the reader as a function and gives back text for a page and for a failure alike,
        // so one refused file does not end the loop.
        const std::string outcome = test::outcomeOf(
            folder / name, [](std::span<const std::uint8_t> b) { return readTiff(b); });
        // Every file reads but those made to be refused.
        const bool refused = name.rfind("refused_", 0) == 0 || name.rfind("damaged_", 0) == 0;
        // The file's name states whether it should read, independently of the list. If the list
        // were renewed from wrong results, this check would still fail.
        EXPECT_EQ(test::isFailure(outcome), refused) << name << ": " << outcome;
        // One line per file, the name and then its outcome. Adding, removing or renaming a file
        // therefore means changing the expected list too.
        actual << name << ' ' << outcome << '\n';
    }
    test::expectOutcomeList(actual.str(), "tiff_expected.txt");
}

}  // namespace
}  // namespace fv
