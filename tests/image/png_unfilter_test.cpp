// Scanline unfiltering: the fast paths (whole pixels in vector registers, 16 bytes of Up at a
// time) against the plain byte loops, over every filter, every byte distance a PNG has and
// scanline lengths around the points where a fast path hands over to the byte loop.
#include "image/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/failure.h"

namespace fv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Random bytes drawn from `alphabet`, or from 0..255 when it is empty. A small alphabet makes
// the Paeth predictor's ties (where the order a, b, c decides) common.
Bytes randomBytes(std::size_t n, std::mt19937& rng, const Bytes& alphabet) {
    Bytes out(n);
    for (auto& b : out)
        b = alphabet.empty() ? static_cast<std::uint8_t>(rng()) : alphabet[rng() % alphabet.size()];
    return out;
}

TEST(PngUnfilter, FastPathsMatchThePlainLoops) {
    const std::vector<Bytes> alphabets = {{}, {0, 1, 2, 127, 128, 254, 255}};
    const std::size_t lengths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   12,  15,
                                   16, 17, 18, 31, 32, 33, 47, 48, 49, 300, 6117};
    std::mt19937 rng(12345);
    for (const int distance : {1, 2, 3, 4, 6, 8})
        for (int filter = 0; filter <= 4; ++filter)
            for (const std::size_t n : lengths)
                for (const Bytes& alphabet : alphabets) {
                    SCOPED_TRACE(testing::Message()
                                 << "distance " << distance << " filter " << filter << " length "
                                 << n << " alphabet " << alphabet.size());
                    const Bytes prev = randomBytes(n, rng, alphabet);
                    Bytes fast = randomBytes(n, rng, alphabet);
                    Bytes plain = fast;
                    unfilterScanline(distance, fast.data(), prev.data(), n, filter);
                    unfilterScanlinePlain(distance, plain.data(), prev.data(), n, filter);
                    ASSERT_EQ(fast, plain);
                }
}

TEST(PngUnfilter, KnownRgbScanlines) {
    // Two RGB pixels after the row above {10,20,30, 40,50,60}: each filter written out by hand.
    const Bytes prev = {10, 20, 30, 40, 50, 60};
    struct Case {
        int filter;
        Bytes filtered, expected;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 5, 7, 9}},
        {2, {1, 2, 3, 4, 5, 6}, {11, 22, 33, 44, 55, 66}},
        // Average: first pixel adds prev/2; second adds (left + above) / 2, rounded down.
        {3,
         {1, 2, 3, 4, 5, 6},
         {6, 12, 18, 4 + (6 + 40) / 2, 5 + (12 + 50) / 2, 6 + (18 + 60) / 2}},
        // Paeth: first pixel's predictor is the byte above; then left 11, above 40, above-left
        // 10 gives p = 41, nearest is above (40); likewise for the other two bytes.
        {4, {1, 2, 3, 4, 5, 6}, {11, 22, 33, 44, 55, 66}},
        {4, {0, 0, 0, 255, 255, 255}, {10, 20, 30, 39, 49, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter);
        Bytes row = c.filtered;
        row.push_back(0);  // a fourth byte after the last pixel must stay as it is
        Bytes above = prev;
        above.push_back(0);
        unfilterScanline(3, row.data(), above.data(), 6, c.filter);
        EXPECT_EQ(Bytes(row.begin(), row.begin() + 6), c.expected);
        EXPECT_EQ(row[6], 0);
    }
}

TEST(PngUnfilter, FilterTypeAboveFourIsCorrupt) {
    Bytes row(12), prev(12);
    for (const int distance : {1, 3, 4}) {
        try {
            unfilterScanline(distance, row.data(), prev.data(), row.size(), 5);
            FAIL() << "filter 5 was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), Reason::Corrupt);
        }
    }
}

}  // namespace
}  // namespace fv
