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
#include "test_support/outcome_list.h"

namespace fv {
namespace {

namespace fs = std::filesystem;
using test::Reader;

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
        const std::string result = test::outcomeOf(suite / name, read);
        actual << name << ' ' << result << '\n';
        const bool failed = test::isFailure(result);
        if (mustFail.count(name)) {
            EXPECT_TRUE(failed) << name << " must fail but reads";
            failNotSeen.erase(name);
        } else if (mustRead(name)) {
            EXPECT_FALSE(failed) << name << ": " << result;
        }
    }
    EXPECT_TRUE(failNotSeen.empty()) << *failNotSeen.begin() << " is missing from the suite";

    test::expectOutcomeList(actual.str(), listName);
}

TEST(BmpConformance, BmpSuite) {
    const fs::path suite = fs::path(FOLIVANE_CORPORA) / "bmpsuite";
    ASSERT_TRUE(fs::is_directory(suite)) << "no BMP Suite at " << suite;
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
    ASSERT_TRUE(fs::is_directory(suite)) << "no JPEG files at " << suite;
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
