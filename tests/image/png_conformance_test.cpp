// PngSuite conformance: every file the suite marks valid reads, every corrupt one (x*) fails,
// and each file's outcome (a hash of the page or the failure reason) matches the committed list
// data/pngsuite_expected.txt. Set FOLIVANE_UPDATE_EXPECTED=1 to rewrite that list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/png_reader.h"

namespace fv {
namespace {

namespace fs = std::filesystem;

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

// FNV-1a over every attribute a read sets and every pixel byte (row padding included).
struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    void value(std::int64_t v) { bytes(&v, sizeof v); }
    void colors(const std::vector<Rgb>& table) {
        value(static_cast<std::int64_t>(table.size()));
        for (const Rgb& c : table) bytes(&c, 3);
    }
};

std::string describePage(const Bitmap& page) {
    Fnv f;
    f.value(page.width);
    f.value(page.height);
    f.value(page.bpp);
    f.colors(page.colorTable);
    f.value(page.hasMasks);
    f.value(page.masks.red);
    f.value(page.masks.green);
    f.value(page.masks.blue);
    f.value(page.alpha);
    f.value(page.transparent);
    f.bytes(&page.transparentColor, 3);
    f.value(page.coreHeader);
    f.colors(page.ownPalette);
    f.value(page.xPelsPerMeter);
    f.value(page.yPelsPerMeter);
    f.bytes(page.pixels.get(), page.byteSize());
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d %dbpp%s%s %016llx", page.width, page.height, page.bpp,
                  page.alpha ? " alpha" : "", page.transparent ? " transparent" : "",
                  static_cast<unsigned long long>(f.h));
    return text;
}

std::string outcomeOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    try {
        return describePage(readPng(bytes));
    } catch (const Failure& f) {
        return std::string("fail ") + reasonName(f.reason());
    }
}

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
    if (!fs::is_directory(suite)) GTEST_SKIP() << "no PngSuite at " << suite;

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(suite))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    const auto suiteSays = suiteOutcomes(suite / "manifest.tsv");
    std::ostringstream actual;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string result = outcomeOf(file);
        actual << name << ' ' << result << '\n';
        const bool failed = result.rfind("fail", 0) == 0;
        const auto said = suiteSays.find(name);
        if (said == suiteSays.end()) continue;
        if (said->second == "REJECT") EXPECT_TRUE(failed) << name << " is corrupt but reads";
        if (said->second == "decode") EXPECT_FALSE(failed) << name << ": " << result;
    }

    const fs::path expectedFile = fs::path(FOLIVANE_TEST_DATA) / "pngsuite_expected.txt";
    if (std::getenv("FOLIVANE_UPDATE_EXPECTED")) {
        std::ofstream(expectedFile) << actual.str();
        GTEST_SKIP() << "rewrote " << expectedFile;
    }
    std::ifstream in(expectedFile);
    ASSERT_TRUE(in) << "missing " << expectedFile;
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
            ADD_FAILURE() << name << " is not in the expected list";
            continue;
        }
        EXPECT_EQ(line.substr(space + 1), it->second) << name;
    }
}

}  // namespace
}  // namespace fv
