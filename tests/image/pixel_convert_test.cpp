// Pixel-format conversion as the writers and tests read pixels: 16-bit and mask widening, and
// indices beyond the colour table, one pixel and whole rows.
#include "image/pixel_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "test_support/bitmap_maker.h"

namespace fv {
namespace {

using test::kRed;
using test::makeBitmap;
using test::setRaw;

// Each case writes the second pixel of a two-pixel row, so a converter that ignores x or steps by
// the wrong pixel size reads the wrong sample. The single-pixel and both row conversions must give
// the same colour.
TEST(PixelColor, WidensMaskedSamplesAndReadsMissingEntriesAsBlack) {
    struct Case {
        const char* name;
        int bpp;
        bool hasMasks;
        BitMasks masks;
        std::uint32_t raw;
        Rgb want;
    };
    // Widening stretches a sample so that its top value becomes 255: in the first case the 5-bit
    // samples 31, 1 and 16 become 255, 8 and 132. A 4-bit sample v becomes 17 v, so 8 gives 136.
    const Case cases[] = {
        {"5-5-5", 16, false, {}, 31u << 10 | 1u << 5 | 16u, {255, 8, 132}},
        {"5-6-5 by default masks", 16, true, {}, 1u << 11 | 63u << 5 | 2u, {8, 255, 16}},
        {"own 16-bit masks 4-4-4", 16, true, {0x0F00, 0x00F0, 0x000F}, 0x0F81, {255, 136, 17}},
        {"own 32-bit masks, red low",
         32,
         true,
         {0xFF, 0xFF00, 0xFF0000},
         0x00332211,
         {0x11, 0x22, 0x33}},
        {"32 without masks", 32, false, {}, 0x7F112233, {0x11, 0x22, 0x33}},
        {"index past the table", 8, false, {}, 3, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has two entries, which puts index 3 of the last case past its end.
        Bitmap b = makeBitmap(2, 1, c.bpp, {kWhite, kRed});
        b.format.hasMasks = c.hasMasks;
        b.format.masks = c.masks;
        setRaw(b, 1, 0, c.raw);
        EXPECT_EQ(pixelColor(b, 1, 0), c.want);
        std::uint8_t rgb[6];
        rowToRgb(b, 0, rgb);
        EXPECT_EQ((Rgb{rgb[3], rgb[4], rgb[5]}), c.want);
        std::uint8_t bgrx[8];
        rowToBgrx(b, 0, bgrx);
        // Blue comes first in this layout, so the second pixel's red is byte 6. Its filler, byte
        // 7, is not checked.
        EXPECT_EQ((Rgb{bgrx[6], bgrx[5], bgrx[4]}), c.want);
    }
}

// Runs between bitmaps of one format below 8 bpp: whole bytes where both runs start on a byte,
// index by index otherwise; either way exactly the run's pixels change.
TEST(RowConverter, CopiesRunsOfEqualIndexedFormatsAndNothingBeside) {
    for (const int bpp : {1, 4}) {
        const std::vector<Rgb> table = test::greyTable(1 << bpp);
        Bitmap src = makeBitmap(40, 1, bpp, table), dst = makeBitmap(40, 1, bpp, table);
        const std::uint32_t top = (1u << bpp) - 1;
        for (std::int32_t x = 0; x < 40; ++x) {
            // At 4 bpp this steps through 16 different indices before repeating, so a copy that is
            // off by a pixel shows.
            setRaw(src, x, 0, static_cast<std::uint32_t>(x * 7 + 3) & top);
            setRaw(dst, x, 0, static_cast<std::uint32_t>(x % 3 == 0 ? top : 0));
        }
        struct Run {
            std::int32_t sx, dx, n;
        };
        // At both depths the first three runs start on a byte in source and target. The 13-pixel
        // run ends inside a byte, and the 24-pixel run ends at the row's last pixel. The run from
        // 3 to 5 starts inside a byte on both sides.
        for (const Run r : {Run{8, 16, 13}, Run{0, 8, 8}, Run{8, 16, 24}, Run{3, 5, 11}}) {
            Bitmap out = makeBitmap(40, 1, bpp, table);
            std::memcpy(out.row(0), dst.row(0), dst.stride);
            RowConverter(out, src, r.n).convert(src.row(0), r.sx, out.row(0), r.dx, r.n);
            for (std::int32_t x = 0; x < 40; ++x) {
                const bool inRun = x >= r.dx && x < r.dx + r.n;
                // For the run from 3 to 5, x 5 to 15 must hold source pixels 3 to 13, while x 4
                // and 16 keep the target's old index.
                EXPECT_EQ(test::rawPixel(out, x, 0), inRun ? test::rawPixel(src, r.sx + x - r.dx, 0)
                                                           : test::rawPixel(dst, x, 0))
                    << bpp << " bpp, run from " << r.sx << " to " << r.dx << ", x " << x;
            }
        }
    }
}

}  // namespace
}  // namespace fv
