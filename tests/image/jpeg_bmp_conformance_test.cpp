// BMP Suite and the JPEG test files: every file the readers must take reads, every file they
// must refuse fails, and each file's outcome (a hash of the page or the failure reason) matches
// the committed lists data/bmpsuite_expected.txt and data/jpeg_expected.txt, so a change shows
// which file changed. Set FOLIVANE_UPDATE_EXPECTED=1 to rewrite the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/bmp_reader.h"
#include "image/jpeg_reader.h"

namespace fv {
namespace {

namespace fs = std::filesystem;
using Reader = std::function<Bitmap(std::span<const std::uint8_t>)>;

const char* reasonName(Reason r) {
    switch (r) {
        case Reason::BadSignature:
            return "BadSignature";
        case Reason::Truncated:
            return "Truncated";
        case Reason::Corrupt:
            return "Corrupt";
        case Reason::Unsupported:
            return "Unsupported";
        case Reason::TooLarge:
            return "TooLarge";
        case Reason::OutOfMemory:
            return "OutOfMemory";
        default:
            return "Other";
    }
}

// FNV-1a over the attributes a read sets and the used bytes of every row.
std::string describe(const Bitmap& page) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto bytes = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    auto value = [&](std::int64_t v) { bytes(&v, sizeof v); };
    auto colors = [&](const std::vector<Rgb>& table) {
        value(static_cast<std::int64_t>(table.size()));
        for (const Rgb& c : table) bytes(&c, 3);
    };
    for (std::int64_t v :
         {std::int64_t{page.width}, std::int64_t{page.height}, std::int64_t{page.bpp},
          std::int64_t{page.hasMasks}, std::int64_t{page.masks.red}, std::int64_t{page.masks.green},
          std::int64_t{page.masks.blue}, std::int64_t{page.alpha}, std::int64_t{page.transparent},
          std::int64_t{page.coreHeader}, std::int64_t{page.xPelsPerMeter},
          std::int64_t{page.yPelsPerMeter}})
        value(v);
    colors(page.colorTable);
    colors(page.ownPalette);
    const std::size_t used = (static_cast<std::size_t>(page.width) * page.bpp + 7) / 8;
    for (std::int32_t y = 0; y < page.height; ++y) bytes(page.row(y), used);
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d %dbpp%s%s %016llx", page.width, page.height, page.bpp,
                  page.coreHeader ? " core" : "", page.hasMasks ? " masks" : "",
                  static_cast<unsigned long long>(h));
    return text;
}

std::string outcomeOf(const fs::path& file, const Reader& read) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    try {
        return describe(read(bytes));
    } catch (const Failure& f) {
        return std::string("fail ") + reasonName(f.reason());
    }
}

// Reads every file with one of `extensions` under the folders of `suite`, checks the files
// that must fail and those that must read, then compares all outcomes with the committed list.
void runSuite(const fs::path& suite, const std::vector<std::string>& folders,
              const std::set<std::string>& extensions, const Reader& read,
              const std::function<bool(const std::string&)>& mustRead,
              const std::set<std::string>& mustFail, const std::string& listName) {
    std::vector<std::string> names;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::directory_iterator(suite / folder))
            if (extensions.count(entry.path().extension().string()))
                names.push_back(folder + "/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    std::ostringstream actual;
    std::set<std::string> failNotSeen = mustFail;
    for (const std::string& name : names) {
        const std::string result = outcomeOf(suite / name, read);
        actual << name << ' ' << result << '\n';
        const bool failed = result.rfind("fail", 0) == 0;
        if (mustFail.count(name)) {
            EXPECT_TRUE(failed) << name << " must fail but reads";
            failNotSeen.erase(name);
        } else if (mustRead(name)) {
            EXPECT_FALSE(failed) << name << ": " << result;
        }
    }
    EXPECT_TRUE(failNotSeen.empty()) << *failNotSeen.begin() << " is missing from the suite";

    const fs::path listFile = fs::path(FOLIVANE_TEST_DATA) / listName;
    if (std::getenv("FOLIVANE_UPDATE_EXPECTED")) {
        std::ofstream(listFile) << actual.str();
        GTEST_SKIP() << "rewrote " << listFile;
    }
    std::ifstream in(listFile);
    ASSERT_TRUE(in) << "missing " << listFile;
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) expected[line.substr(0, space)] = line.substr(space + 1);
    }
    std::istringstream lines(actual.str());
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << name << " is not in " << listName;
            continue;
        }
        EXPECT_EQ(line.substr(space + 1), it->second) << name;
        expected.erase(it);
    }
    for (const auto& [name, outcome] : expected) ADD_FAILURE() << name << " is gone from the suite";
}

TEST(BmpConformance, BmpSuite) {
    const fs::path suite = fs::path(FOLIVANE_CORPORA) / "bmpsuite";
    if (!fs::is_directory(suite)) GTEST_SKIP() << "no BMP Suite at " << suite;
    // Refused by the reading rules: bit counts, compressions, oversized tables, planes,
    // the "BA" container, and a size beyond every limit.
    const std::set<std::string> mustFail = {
        "q/pal1huffmsb.bmp", "q/pal2.bmp",      "q/pal2color.bmp",     "q/pal8oversizepal.bmp",
        "q/rgb24jpeg.bmp",   "q/rgb24png.bmp",  "q/rgb24largepal.bmp", "q/rgb24rle24.bmp",
        "q/rgba32abf.bmp",   "q/rgba64.bmp",    "b/badbitcount.bmp",   "b/badpalettesize.bmp",
        "b/badplanes.bmp",   "b/reallybig.bmp", "b/rletopdown.bmp",    "b/badwidth.bmp",
        "x/ba-bm.bmp"};
    runSuite(
        suite, {"g", "q", "b", "x"}, {".bmp"},
        [](std::span<const std::uint8_t> b) { return readBmp(b); },
        [](const std::string& name) { return name.rfind("g/", 0) == 0; }, mustFail,
        "bmpsuite_expected.txt");
}

TEST(JpegConformance, JpegFiles) {
    const fs::path suite = fs::path(FOLIVANE_CORPORA) / "jpeg";
    if (!fs::is_directory(suite)) GTEST_SKIP() << "no JPEG files at " << suite;
    // Arithmetic coding, 12-bit, lossless, not a JPEG, no frame or no scan, zero or too
    // large a size, and a file cut before its image data.
    const std::set<std::string> mustFail = {"ijg/testimgari.jpg",
                                            "ijg/testorig12.jpg",
                                            "jpeg-decoder/jpeg_lossless_sel1.jpg",
                                            "jpeg-decoder/invalid-prediction-shift.jpg",
                                            "jpeg-decoder/empty.jpg",
                                            "jpeg-decoder/jpg-size-6x6.jpg",
                                            "jpeg-decoder/missing-sof.jpg",
                                            "jpeg-decoder/missing-sos.jpg",
                                            "jpeg-decoder/missing-frame-image-1410.jpg",
                                            "jpeg-decoder/null_height.jpg",
                                            "jpeg-decoder/invalid-dimensions.jpg",
                                            "jpeg-decoder/max_size.jpg",
                                            "made/testorig-trunc-header.jpg"};
    // Fuzz cases where failing and decoding are both right, and a frame without Huffman
    // tables that libjpeg-turbo fills in with the standard ones.
    const std::set<std::string> either = {"jpeg-decoder/dc-predictor-overflow.jpg",
                                          "jpeg-decoder/derive-huffman-codes-overflow.jpg",
                                          "jpeg-decoder/mjpeg.jpg"};
    runSuite(
        suite, {"ijg", "go", "jpeg-decoder", "made"}, {".jpg", ".jpeg"},
        [](std::span<const std::uint8_t> b) { return readJpeg(b); },
        [&](const std::string& name) { return either.count(name) == 0; }, mustFail,
        "jpeg_expected.txt");
}

}  // namespace
}  // namespace fv
