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

}  // namespace
}  // namespace fv
