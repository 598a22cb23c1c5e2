// PngSuite conformance: every file the suite marks valid reads, every corrupt one (x*) fails,
// and each file's outcome (a hash of the page or the failure reason) matches the committed list
// data/pngsuite_expected.txt. Set FOLIVANE_UPDATE_EXPECTED=1 to rewrite that list. The list is
// our reader's own word, so every file is also decoded by libpng: the same files are refused,
// and where both decode, every pixel is the colour libpng's samples give under the page
// formats of docs/formats/png.md (gamma, premultiplied alpha).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/png_reader.h"
#include "test_support/bitmap_maker.h"
#include "test_support/outcome_list.h"

namespace fv {
namespace {

namespace fs = std::filesystem;

// manifest.tsv: file name -> "decode" or "REJECT".
std::map<std::string, std::string> suiteOutcomes(const fs::path& manifest) {
    std::map<std::string, std::string> outcomes;
    std::ifstream in(manifest);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        const auto last = line.rfind('\t');
        if (tab == std::string::npos) continue;
        outcomes[line.substr(0, tab)] = line.substr(last + 1);
    }
    return outcomes;
}

TEST(PngConformance, PngSuite) {
    const fs::path suite = fs::path(FOLIVANE_CORPORA) / "pngsuite";
    ASSERT_TRUE(fs::is_directory(suite)) << "no PngSuite at " << suite;

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(suite))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    const auto suiteSays = suiteOutcomes(suite / "manifest.tsv");
    std::ostringstream actual;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string result = test::outcomeOf(file, [](auto bytes) { return readPng(bytes); });
        actual << name << ' ' << result << '\n';
        const bool failed = test::isFailure(result);
        const auto said = suiteSays.find(name);
        if (said == suiteSays.end()) continue;
        if (said->second == "REJECT") EXPECT_TRUE(failed) << name << " is corrupt but reads";
        if (said->second == "decode") EXPECT_FALSE(failed) << name << ": " << result;
    }

    test::expectOutcomeList(actual.str(), "pngsuite_expected.txt");
}

// ---- Against libpng ---------------------------------------------------------------------------

// What libpng makes of a file: its colour type and gamma as the file gives them, and every pixel
// as 8-bit red, green, blue and alpha (16-bit samples cut to their high byte, low depths and
// palettes expanded, tRNS as alpha), no gamma applied; or nothing where libpng refuses it.
struct LibpngImage {
    std::uint32_t width = 0, height = 0;
    int colorType = 0;
    std::optional<png_fixed_point> gamma;
    int paletteTransparencies = 0;  // tRNS entries of a palette image other than 255
    std::vector<std::uint8_t> rgba;
};

std::optional<LibpngImage> libpngRead(const std::vector<std::uint8_t>& bytes) {
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    struct Cursor {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } cursor{&bytes};
    LibpngImage image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &cursor, [](png_structp p, png_bytep out, png_size_t n) {
        auto* c = static_cast<Cursor*>(png_get_io_ptr(p));
        if (n > c->bytes->size() - c->at) png_error(p, "the file ends early");
        std::copy_n(c->bytes->data() + c->at, n, out);
        c->at += n;
    });
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.colorType = png_get_color_type(png, info);
    if (png_fixed_point g = 0; png_get_gAMA_fixed(png, info, &g)) image.gamma = g;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (image.colorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr))
        image.paletteTransparencies = static_cast<int>(
            std::count_if(alphas, alphas + alphaCount, [](png_byte a) { return a != 255; }));
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows.push_back(image.rgba.data() + std::size_t{y} * image.width * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// The reader's gamma table: g(i) = round(255 (i/255)^(1/(G/100000 x 2.2))); none without gAMA
// or for G = 0.
std::uint8_t gammaOf(std::optional<png_fixed_point> gamma, std::uint8_t v) {
    if (!gamma || *gamma <= 0) return v;
    const double exponent = 1 / (*gamma / 100000.0 * 2.2);
    return static_cast<std::uint8_t>(std::lround(255 * std::pow(v / 255.0, exponent)));
}

// The colour our page holds at (x, y), its fourth byte aside.
Rgb pageColour(const Bitmap& page, std::int32_t x, std::int32_t y) {
    const std::uint32_t raw = test::rawPixel(page, x, y);
    if (page.format.bpp <= 8) return page.format.colorTable.at(raw);
    return {static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 8),
            static_cast<std::uint8_t>(raw)};
}

// The colour the page formats give libpng's pixel at `i`: through the gamma table, and where
// the page has alpha, premultiplied (colour types 4 and 6 by a / 255, type 4 without gamma; a
// palette by a / 256).
Rgb expectedColour(const LibpngImage& image, const Bitmap& page, std::size_t i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    const std::uint32_t a = p[3];
    Rgb c;
    std::uint8_t* out[] = {&c.r, &c.g, &c.b};
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = image.colorType == PNG_COLOR_TYPE_GRAY_ALPHA && page.format.alpha
                                    ? p[k]
                                    : gammaOf(image.gamma, p[k]);
        if (!page.format.alpha)
            *out[k] = static_cast<std::uint8_t>(v);
        else if (image.colorType == PNG_COLOR_TYPE_PALETTE)
            *out[k] = static_cast<std::uint8_t>((a * v + 255) / 256);
        else
            *out[k] = static_cast<std::uint8_t>((v * a + 127) / 255);
    }
    return c;
}

// The first pixel where our page and libpng's disagree, as text; empty where none does.
std::string firstDifference(const Bitmap& page, const LibpngImage& image) {
    if (static_cast<std::uint32_t>(page.width) != image.width ||
        static_cast<std::uint32_t>(page.height) != image.height)
        return "size differs";
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
            const Rgb ours = pageColour(page, x, y);
            const Rgb theirs = expectedColour(image, page, i);
            const bool alphaOk = !page.format.alpha || image.colorType == PNG_COLOR_TYPE_PALETTE ||
                                 (test::rawPixel(page, x, y) >> 24) == image.rgba[i * 4 + 3];
            if (ours == theirs && alphaOk) continue;
            std::ostringstream at;
            at << "(" << x << ", " << y << "): ours " << int(ours.r) << "," << int(ours.g) << ","
               << int(ours.b) << ", libpng's " << int(theirs.r) << "," << int(theirs.g) << ","
               << int(theirs.b) << "," << int(image.rgba[i * 4 + 3]);
            return at.str();
        }
    return {};
}

TEST(PngConformance, PngSuiteAgreesWithLibpng) {
    const fs::path suite = fs::path(FOLIVANE_CORPORA) / "pngsuite";
    ASSERT_TRUE(fs::is_directory(suite)) << "no PngSuite at " << suite;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::optional<Bitmap> ours;
        std::string refusal;
        try {
            ours = readPng(bytes);
        } catch (const Failure& f) {
            refusal = reasonName(f.reason());
        }
        const std::optional<LibpngImage> theirs = libpngRead(bytes);
        if (!ours || !theirs) {
            EXPECT_EQ(ours.has_value(), theirs.has_value())
                << name
                << (ours ? ": libpng refuses it, we read it"
                         : ": we refuse it (" + refusal + "), libpng reads it");
            continue;
        }
        EXPECT_EQ(firstDifference(*ours, *theirs), "") << name;
        ++compared;
    }
    EXPECT_GT(compared, 100);  // the suite's valid files, not a folder of refusals
}

}  // namespace
}  // namespace fv
