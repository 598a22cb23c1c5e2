// Resolution readers: one table of tiny PNG, JPEG and BMP files made in code, with the density
// each stores (or none), damaged and truncated fields included.
#include "image/resolution.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support/png_builder.h"

namespace fv {
namespace {

using test::Bytes;
using test::PngBuilder;
using test::PngHeader;

// The nine data bytes of pHYs: x and y as big-endian 32-bit numbers, then the unit, where 1 means
// per metre and 0 gives only the ratio of the two.
Bytes phys(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Bytes d;
    test::putBe32(d, x);
    test::putBe32(d, y);
    d.push_back(unit);
    return d;
}

// Signature, IHDR, the given chunks, one IDAT, IEND; `after` goes after the IDAT.
Bytes png(const std::vector<std::pair<std::string, Bytes>>& before,
          const std::vector<std::pair<std::string, Bytes>>& after = {}) {
    PngBuilder b;
    b.ihdr(PngHeader{});
    for (const auto& [type, data] : before) b.chunk(type, data);
    // The IDAT divides the two lists: a density in `before` counts, while one in `after` comes too
    // late for the reader to take it.
    b.idat(test::zlibCompress({0, 0}));
    for (const auto& [type, data] : after) b.chunk(type, data);
    return b.iend().bytes;
}

// A JFIF APP0 segment: version 1.01, unit, densities, no thumbnail; `length` overrides the
// length field.
Bytes jfif(std::uint8_t unit, std::uint16_t x, std::uint16_t y, int length = 16) {
    Bytes s = {0xFF, 0xE0};
    // The true length is 16: the field itself 2, the name with its zero 5, version 2, unit 1,
    // densities 4, thumbnail size 2. An override changes only this number; the bytes that follow
    // stay the same.
    test::putBe16(s, static_cast<std::uint16_t>(length));
    s.insert(s.end(), {'J', 'F', 'I', 'F', 0, 1, 1, unit});
    test::putBe16(s, x);
    test::putBe16(s, y);
    s.insert(s.end(), {0, 0});
    return s;
}

// Joins the segments as given, without checking them, so a case can pass a lone 0xFF as a fill
// byte or a segment whose length is wrong.
Bytes jpeg(const std::vector<Bytes>& segments) {
    Bytes b = {0xFF, 0xD8};
    for (const Bytes& s : segments) b.insert(b.end(), s.begin(), s.end());
    // A start of scan ends the header; what follows is never read.
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9});
    return b;
}

// Works on its own copy and returns it, so the caller has to assign the result. The offset is not
// checked; `at + 4` must lie within the bytes.
Bytes putLe32(Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

// "BM", a file header, and an info header of `headerSize` bytes (12: core) with the given
// horizontal and vertical pixels per metre where it has room for them.
Bytes bmp(std::uint32_t headerSize, std::int32_t xPels, std::int32_t yPels) {
    // At least the 12 bytes of a core header are laid out, plus 4 spare bytes. The file header's
    // size and offset fields stay zero.
    Bytes b(14 + std::max<std::uint32_t>(headerSize, 12) + 4, 0);
    b[0] = 'B', b[1] = 'M';
    b = putLe32(b, 14, headerSize);
    // The horizontal field takes bytes 24 to 27 of the info header and the vertical one bytes 28
    // to 31. A 28-byte header therefore has only the first, and smaller ones have neither.
    if (headerSize >= 28) b = putLe32(b, 14 + 24, static_cast<std::uint32_t>(xPels));
    if (headerSize >= 32) b = putLe32(b, 14 + 28, static_cast<std::uint32_t>(yPels));
    return b;
}

TEST(StoredDpi, ReadsTheHorizontalDensityEachFormatStores) {
    const Bytes app1 = {0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'};
    Bytes badCrc = png({{"pHYs", phys(11811, 11811, 1)}});
    badCrc[33 + 8 + 9] ^= 1;  // the pHYs CRC: after the signature and IHDR, length, type, data
    Bytes cutInPhys = png({{"pHYs", phys(11811, 11811, 1)}});
    // Leaves 46 bytes: the pHYs length and type, the whole x value and one byte of y. A complete x
    // is not enough when its chunk is cut.
    cutInPhys.resize(33 + 8 + 5);
    Bytes jfifCut = jpeg({jfif(1, 300, 300)});
    // Keeps the start marker and 12 bytes of the segment: marker, length, name, version and unit.
    // The file ends right before the x density.
    jfifCut.resize(2 + 12);

    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<int> dpi;
    };
    // Metres convert by 0.0254 and centimetres by 2.54, rounded to the nearest: 11811 gives
    // 299.9994, so 300; 118 per cm gives 299.72, also 300; 19 gives 0.48, which rounds to 0 and
    // counts as none, while 20 gives 0.508, so 1. The largest value, about 109 million, still fits
    // an int. The JFIF length of 13 covers x but only half of y.
    const Case cases[] = {
        {"PNG 11811 per metre is 300 dpi", png({{"pHYs", phys(11811, 11811, 1)}}), 300},
        {"PNG 2835 per metre is 72 dpi", png({{"pHYs", phys(2835, 2835, 1)}}), 72},
        {"PNG x and y differ: x", png({{"pHYs", phys(2835, 11811, 1)}}), 72},
        {"PNG largest value", png({{"pHYs", phys(0xFFFFFFFF, 1, 1)}}), 109'092'169},
        {"PNG after other chunks",
         png({{"gAMA", {0, 0, 0xB1, 0x8F}}, {"pHYs", phys(3937, 3937, 1)}}), 100},
        {"PNG unit 0: aspect only", png({{"pHYs", phys(11811, 11811, 0)}}), std::nullopt},
        {"PNG zero", png({{"pHYs", phys(0, 11811, 1)}}), std::nullopt},
        {"PNG 19 per metre rounds to 0 dpi", png({{"pHYs", phys(19, 19, 1)}}), std::nullopt},
        {"PNG 20 per metre rounds to 1 dpi", png({{"pHYs", phys(20, 20, 1)}}), 1},
        {"PNG none", png({}), std::nullopt},
        {"PNG pHYs after the image data", png({}, {{"pHYs", phys(11811, 11811, 1)}}), std::nullopt},
        {"PNG pHYs of 8 bytes", png({{"pHYs", Bytes(8, 1)}}), std::nullopt},
        {"PNG pHYs with a bad CRC", badCrc, std::nullopt},
        {"PNG cut inside pHYs", cutInPhys, std::nullopt},
        {"PNG signature only", test::kPngSignature, std::nullopt},
        {"PNG chunk length past the end",
         [] {
             Bytes b = png({{"pHYs", phys(11811, 11811, 1)}});
             // Overwrites the top byte of the big-endian length 13, making it 0x7F00000D, over two
             // thousand million. Skipping by it would leave the file far behind, so the reader
             // must stop and find nothing.
             b[8] = 0x7F;  // IHDR's length
             return b;
         }(),
         std::nullopt},

        {"JPEG dots per inch", jpeg({jfif(1, 300, 300)}), 300},
        {"JPEG 118 dots per cm is 300 dpi", jpeg({jfif(2, 118, 118)}), 300},
        {"JPEG x and y differ: x", jpeg({jfif(1, 96, 300)}), 96},
        {"JPEG unit 0: aspect only", jpeg({jfif(0, 1, 1)}), std::nullopt},
        {"JPEG unknown unit", jpeg({jfif(3, 300, 300)}), std::nullopt},
        {"JPEG zero density", jpeg({jfif(1, 0, 0)}), std::nullopt},
        {"JPEG JFIF after another segment and fill bytes", jpeg({app1, {0xFF}, jfif(1, 600, 600)}),
         600},
        {"JPEG none", jpeg({app1}), std::nullopt},
        {"JPEG JFIF segment shorter than its densities", jpeg({jfif(1, 300, 300, 13)}),
         std::nullopt},
        {"JPEG segment length past the end", jpeg({jfif(1, 300, 300, 0xFFFF)}), std::nullopt},
        {"JPEG cut inside JFIF", jfifCut, std::nullopt},
        {"JPEG scan before JFIF",
         [&] {
             // jpeg({}) already holds the start of scan, so the appended segment, though whole and
             // valid, lies after the end of the header.
             Bytes b = jpeg({});
             const Bytes j = jfif(1, 300, 300);
             b.insert(b.end(), j.begin(), j.end());
             return b;
         }(),
         std::nullopt},
        {"JPEG SOI only", {0xFF, 0xD8}, std::nullopt},

        {"BMP info header", bmp(40, 11811, 11811), 300},
        {"BMP V5 header", bmp(124, 2835, 2835), 72},
        {"BMP x and y differ: x", bmp(40, 3937, 11811), 100},
        {"BMP shortest header with the field", bmp(28, 2835, 0), 72},
        {"BMP zero", bmp(40, 0, 11811), std::nullopt},
        {"BMP negative", bmp(40, -11811, 11811), std::nullopt},
        {"BMP core header", bmp(12, 0, 0), std::nullopt},
        {"BMP OS/2 header of 16 bytes", bmp(16, 0, 0), std::nullopt},
        {"BMP cut before the field",
         [] {
             Bytes b = bmp(40, 11811, 11811);
             // The horizontal field lies at bytes 38 to 41 of the file; cutting at 40 leaves half
             // of it.
             b.resize(14 + 26);
             return b;
         }(),
         std::nullopt},

        {"no signature", {'G', 'I', 'F', '8', '9', 'a'}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    // Each format's own reader finds the density; the others find nothing in its bytes.
    struct Reader {
        const char* prefix;
        // The three readers share this signature, so one loop can run them over the same bytes.
        std::optional<int> (*dpi)(std::span<const std::uint8_t>);
    };
    const Reader readers[] = {
        {"PNG", pngStoredDpi}, {"JPEG", jpegStoredDpi}, {"BMP", bmpStoredDpi}};
    for (const Case& c : cases)
        for (const Reader& r : readers) {
            // True when the case's name starts with the reader's prefix, so a new case must be
            // named after its format. "no signature" and "empty" match no prefix, and the three
            // readers must all find nothing there.
            const bool own = std::string(c.name).rfind(r.prefix, 0) == 0;
            // The foreign readers get damaged files as well as good ones; for them the only right
            // answer is an empty result.
            EXPECT_EQ(r.dpi(c.bytes), own ? c.dpi : std::nullopt) << c.name << " by " << r.prefix;
        }
}

}  // namespace
}  // namespace fv
