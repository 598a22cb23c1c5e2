// The BMP and JPEG writers' files read by an independent decoder (Qt's QImage): the same colours
// for BMP at every depth and in both header layouts, colours within JPEG loss for JPEG.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/pixel_convert.h"

namespace fv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes bitmaps in memory with the program's own writers, lets QImage decode the bytes and
// compares the colours pixel by pixel. The pattern function makes the BMP input from a byte
// formula that also covers the row padding. A writer hands its output to a sink in pieces, which
// encoded joins into one vector for decode to pass to Qt. BMP colours must match exactly except at
// 16 bpp, while JPEG may differ by up to 12 in a channel.
Bitmap pattern(int bpp, bool coreHeader, bool masks) {
    Bitmap b;
    allocatePixels(b, 7, 5, bpp);
    for (std::size_t i = 0; i < b.byteSize(); ++i)
        b.pixels[i] = static_cast<std::uint8_t>(i * 53 + i / 7);
    // The table is full, so whatever index the byte formula produces has a colour. The red value
    // wraps: entry 86 gives 258, stored as 2.
    for (int i = 0; bpp <= 8 && i < (1 << bpp); ++i)
        b.format.colorTable.push_back(Rgb{static_cast<std::uint8_t>(i * 3),
                                          static_cast<std::uint8_t>(i),
                                          static_cast<std::uint8_t>(255 - i)});
    b.format.coreHeader = coreHeader;
    b.format.hasMasks = masks;
    if (masks && bpp == 16) b.format.masks = {0xF800, 0x07E0, 0x001F};
    return b;
}

QImage decode(const Bytes& file, const char* format) {
    return QImage::fromData(file.data(), static_cast<int>(file.size()), format);
}

Bytes encoded(const Bitmap& b, void (*write)(const Bitmap&, const ByteSink&)) {
    Bytes out;
    write(b, [&](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    return out;
}

TEST(QtDecodes, BmpAtEveryDepth) {
    struct Case {
        int bpp;
        bool core, masks;
    };
    for (const Case c : {Case{1, false, false}, Case{4, false, false}, Case{8, false, false},
                         Case{16, false, false}, Case{16, false, true}, Case{24, false, false},
                         Case{32, false, false}, Case{32, false, true}, Case{1, true, false},
                         Case{4, true, false}, Case{8, true, false}, Case{24, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bpp core " << c.core << " masks " << c.masks);
        const Bitmap b = pattern(c.bpp, c.core, c.masks);
        const QImage q = decode(encoded(b, writeBmp), "BMP");
        ASSERT_FALSE(q.isNull());
        ASSERT_EQ(q.width(), b.width);
        ASSERT_EQ(q.height(), b.height);
        // 16 bpp: the samples agree; the widening of 5 and 6 bits to 8 is each decoder's own.
        const int tolerance = c.bpp == 16 ? 7 : 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const Rgb ours = pixelColor(b, x, y);
                const QRgb theirs = q.pixel(x, y);
                ASSERT_LE(std::abs(qRed(theirs) - ours.r), tolerance) << x << "," << y;
                ASSERT_LE(std::abs(qGreen(theirs) - ours.g), tolerance) << x << "," << y;
                ASSERT_LE(std::abs(qBlue(theirs) - ours.b), tolerance) << x << "," << y;
            }
    }
}

TEST(QtDecodes, JpegWithinLoss) {
    Bitmap b;
    allocatePixels(b, 40, 24, 24);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // The largest values are 39 * 6 = 234, 23 * 10 = 230 and 90 + 39 + 23 = 152, so no
            // channel wraps. A wrap would put a sharp edge into the smooth gradient and raise the
            // JPEG loss.
            std::uint8_t* p = b.row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 6), p[1] = static_cast<std::uint8_t>(y * 10),
            p[2] = static_cast<std::uint8_t>(90 + x + y);
        }
    const QImage q = decode(encoded(b, writeJpeg), "JPEG");
    ASSERT_FALSE(q.isNull());
    ASSERT_EQ(q.width(), b.width);
    EXPECT_FALSE(q.isGrayscale());
    int worst = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const Rgb ours = pixelColor(b, x, y);
            const QRgb theirs = q.pixel(x, y);
            // Collecting the maximum gives one figure for the whole picture instead of a failure
            // for each pixel.
            worst = std::max({worst, std::abs(qRed(theirs) - ours.r),
                              std::abs(qGreen(theirs) - ours.g), std::abs(qBlue(theirs) - ours.b)});
        }
    EXPECT_LE(worst, 12);
}

}  // namespace
}  // namespace fv
