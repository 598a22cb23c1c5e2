// Spread composition: the layout of the worked examples (at a tenth of their size), negative
// gutters, the refused spread narrower than one pixel, and which format and fill a spread gets.
#include "spreads/compose.h"

#include <gtest/gtest.h>

#include "common/failure.h"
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

Bitmap solid24(std::int32_t w, std::int32_t h, Rgb c) {
    Bitmap b = makeBitmap(w, h, 24);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) setRaw(b, x, y, bgr(c));
    return b;
}

TEST(ComposeSpread, PlacesPagesAsTheWorkedExamplesSay) {
    struct Case {
        std::int32_t lw, lh, rw, rh, nodo;
    };
    const Case cases[] = {
        {100, 140, 100, 140, 2}, {100, 140, 100, 140, 0}, {100, 140, 100, 150, 0},
        {100, 140, 100, 150, 3}, {120, 160, 100, 140, 1}, {80, 120, 100, 120, 0},
        {10, 6, 8, 4, -3},       {10, 6, 8, 9, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lw << "x" << c.lh << " + " << c.rw << "x" << c.rh
                                        << " gutter " << c.nodo);
        Bitmap left = solid24(c.lw, c.lh, kRed);
        const Bitmap right = solid24(c.rw, c.rh, kBlue);
        composeSpread(left, right, c.nodo);

        const std::int32_t width = c.lw + c.rw + c.nodo, height = std::max(c.lh, c.rh);
        ASSERT_EQ(left.width, width);
        ASSERT_EQ(left.height, height);
        EXPECT_TRUE(left.hasSurface);
        const std::int32_t rx = c.lw + c.nodo;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                // The right page lies over the left one where a negative gutter overlaps them.
                const Rgb want = x >= rx && y < c.rh ? kBlue : x < c.lw && y < c.lh ? kRed : kWhite;
                ASSERT_EQ(rawPixel(left, x, y), bgr(want)) << x << "," << y;
            }
    }
}

TEST(ComposeSpread, RefusesASpreadNarrowerThanOnePixelAndKeepsTheLeftPage) {
    Bitmap left = solid24(3, 2, kRed);
    const Bitmap right = solid24(2, 2, kBlue);
    try {
        composeSpread(left, right, -5);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.reason(), Reason::OutOfRange);
    }
    EXPECT_EQ(left.width, 3);
    EXPECT_FALSE(left.hasSurface);
    composeSpread(left, right, -4);
    EXPECT_EQ(left.width, 1);
    EXPECT_EQ(pixelColor(left, 0, 0), kBlue);
}

TEST(ComposeSpread, KeepsTheLeftPagesFormat) {
    // A grey left page turns a colour right page grey, through its own table.
    Bitmap grey = makeBitmap(2, 1, 8, test::greyTable(256));
    Bitmap colour = solid24(2, 1, {200, 100, 0});
    composeSpread(grey, colour, 1);
    EXPECT_EQ(grey.format.bpp, 8);
    EXPECT_EQ(grey.format.colorTable, test::greyTable(256));
    EXPECT_EQ(rawPixel(grey, 2, 0), 255u);  // the gutter: white fill
    const Rgb g = pixelColor(grey, 3, 0);
    EXPECT_TRUE(g.r == g.g && g.g == g.b) << int(g.r) << "," << int(g.g) << "," << int(g.b);

    // A 1 bpp right page keeps its colours in a 24 bpp spread.
    Bitmap truecolour = solid24(1, 2, kRed);
    Bitmap mono = makeBitmap(2, 2, 1, {kBlue, {10, 200, 30}});
    setRaw(mono, 1, 1, 1);
    composeSpread(truecolour, mono, 0);
    EXPECT_EQ(truecolour.format.bpp, 24);
    EXPECT_EQ(pixelColor(truecolour, 1, 0), kBlue);
    EXPECT_EQ(pixelColor(truecolour, 2, 1), (Rgb{10, 200, 30}));

    // A left page read from a PNG with alpha: black fill, fourth byte 0.
    Bitmap alpha = makeBitmap(1, 1, 32);
    alpha.format.alpha = true;
    alpha.fillColor = kBlack;
    setRaw(alpha, 0, 0, bgr({100, 50, 25}, 128));
    composeSpread(alpha, solid24(1, 2, kRed), 2);
    EXPECT_TRUE(alpha.format.alpha);
    EXPECT_EQ(rawPixel(alpha, 0, 0), bgr({100, 50, 25}, 128));
    EXPECT_EQ(rawPixel(alpha, 1, 1), 0u);              // gutter
    EXPECT_EQ(rawPixel(alpha, 0, 1), 0u);              // below the left page
    EXPECT_EQ(rawPixel(alpha, 3, 1), bgr(kRed, 255));  // an opaque right page stays opaque
}

}  // namespace
}  // namespace fv
