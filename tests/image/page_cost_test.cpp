// The whole cost of reading one page is bounded by one limit: pages whose header asks for more
// than kMaxPixelBytes, decoder buffers included, fail with TooLarge before anything of their
// size is allocated, and the legal large pages (a comic page, an A2 page at 600 dpi) stay well
// inside. A progressive JPEG's scans are bounded too (docs/formats/limits.md).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/checked.h"
#include "common/failure.h"
#include "hostile_pages.h"
#include "image/jpeg_reader.h"
#include "image/png_reader.h"

namespace fv {
namespace {

using test::Bytes;
using test::jpegBomb;
using test::pngBomb;

struct Outcome {
    std::optional<Reason> reason;  // nothing when the read succeeds
    std::string message;
};

Outcome outcomeOf(const std::function<Bitmap()>& read) {
    try {
        read();
    } catch (const Failure& f) {
        return {f.reason(), f.what()};
    }
    return {};
}

// The files of the report that found the fault: each is just under 1 GiB as a page (the old
// limit) and fails at once now, with both sizes in its message.
TEST(PageCost, BombsFailBeforeTheirMemoryIsTaken) {
    struct Case {
        const char* name;
        Bytes file;
        std::function<Bitmap(std::span<const std::uint8_t>)> read;
        const char* message;
    };
    const auto jpeg = [](std::span<const std::uint8_t> b) { return readJpeg(b); };
    const auto png = [](std::span<const std::uint8_t> b) { return readPng(b); };
    const Case cases[] = {
        {"progressive grey JPEG 32000 x 33000: 1056 MB page, 2112 MB coefficients",
         jpegBomb(32000, 33000, 1, true), jpeg,
         "JPEG: image too large: needs 3168 MB, the limit is 1000 MB"},
        {"baseline grey JPEG 32000 x 33000: 1056 MB page", jpegBomb(32000, 33000, 1, false), jpeg,
         "JPEG: image too large: needs 1056 MB, the limit is 1000 MB"},
        {"grey PNG 18000 x 19000: 1026 MB page at 24 bpp", pngBomb(18000, 19000, 0), png,
         "PNG: image too large: needs 1026 MB, the limit is 1000 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.file.size(), 400u);
        const Outcome o = outcomeOf([&] { return c.read(c.file); });
        EXPECT_EQ(o.reason, Reason::TooLarge);
        EXPECT_EQ(o.message, c.message);
    }
}

// From the headers alone, without decoding hundreds of megabytes.
TEST(PageCost, LegalLargePagesStayInsideTheLimit) {
    // A2 at 600 dpi, progressive 4:2:0 colour: the page (29764 x 14031) and the coefficients
    // of 1242 x 1754 luma and 2 x 621 x 877 chroma blocks.
    const std::size_t a2 = 29764u * 14031u + (1242u * 1754u + 2u * 621u * 877u) * 128u;
    EXPECT_EQ(readJpegHeader(jpegBomb(9921, 14031, 3, true)).decodeBytes, a2);
    EXPECT_LT(a2, kMaxPixelBytes);
    EXPECT_EQ(readJpegHeader(jpegBomb(9921, 14031, 3, false)).decodeBytes, 29764u * 14031u);
    // A comic page, progressive grey: page rows of 4300 bytes and 538 x 759 blocks.
    EXPECT_EQ(readJpegHeader(jpegBomb(4299, 6071, 1, true)).decodeBytes,
              4300u * 6071u + 538u * 759u * 128u);
    EXPECT_EQ(readJpegHeader(jpegBomb(32000, 33000, 1, true)).decodeBytes, 3'168'000'000u);

    // The PNG reader's size check passes; the files then lack their image data.
    for (const auto& [width, height, colorType] :
         {std::tuple{9921u, 14031u, 6}, {9921u, 14031u, 2}, {4299u, 6071u, 0}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes file = pngBomb(width, height, static_cast<std::uint8_t>(colorType));
        EXPECT_EQ(outcomeOf([&] { return readPng(file); }).reason, Reason::Truncated);
    }
}

// A small progressive file with a small limit: libjpeg's coefficients count, and libjpeg itself
// is held to what the page leaves of the limit.
TEST(PageCost, JpegCoefficientsCountAgainstTheLimit) {
    const Bytes file = test::uniformJpeg(64, 64, 1, true);
    const std::size_t cost = readJpegHeader(file).decodeBytes;
    EXPECT_EQ(cost, 64u * 64u + 64u * 128u);
    const auto readWith = [&](std::size_t limit) {
        return outcomeOf([&] { return readJpeg(file, {.maxPixelBytes = limit}); });
    };
    EXPECT_EQ(readWith(cost - 1).reason, Reason::TooLarge);
    // The page and the coefficients fit, libjpeg's working tables do not.
    const Outcome tight = readWith(cost);
    EXPECT_EQ(tight.reason, Reason::TooLarge);
    EXPECT_NE(tight.message.find("image too large"), std::string::npos) << tight.message;
    EXPECT_EQ(readWith(cost + (1u << 20)).reason, std::nullopt);
    // The baseline file of that image needs no coefficients beyond a row of blocks.
    const Bytes baseline = test::uniformJpeg(64, 64, 1, false);
    EXPECT_EQ(readJpegHeader(baseline).decodeBytes, 64u * 64u);
    EXPECT_EQ(outcomeOf([&] { return readJpeg(baseline, {.maxPixelBytes = 64 * 64}); }).reason,
              std::nullopt);
}

// libjpeg's progression for grey makes 6 scans, each over all 64 blocks of a 64 x 64 image.
TEST(PageCost, JpegScansCountEveryBlockTheyDecode) {
    const Bytes file = test::uniformJpeg(64, 64, 1, true);
    const auto readWith = [&](int scans, std::uint64_t blocks) {
        return outcomeOf(
            [&] { return readJpeg(file, {.maxScans = scans, .maxScanBlocks = blocks}); });
    };
    EXPECT_EQ(readWith(6, 6 * 64).reason, std::nullopt);
    const Outcome blocks = readWith(6, 6 * 64 - 1);
    EXPECT_EQ(blocks.reason, Reason::TooLarge);
    EXPECT_NE(blocks.message.find("6 scans"), std::string::npos) << blocks.message;
    EXPECT_EQ(readWith(5, 6 * 64).reason, Reason::TooLarge);
}

}  // namespace
}  // namespace fv
