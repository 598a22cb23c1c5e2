// Outcome lists of the conformance suites: each file's outcome is a short description and hash
// of the decoded page, or "fail <reason>", and the whole run is compared with a committed list
// (one line per file) so that a change shows which file changed. FOLIVANE_UPDATE_EXPECTED=1
// rewrites the list instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/bitmap.h"

namespace fv::test {

using Reader = std::function<Bitmap(std::span<const std::uint8_t>)>;

// FNV-1a over every attribute a read sets and the used bytes of every row.
inline std::string describePage(const Bitmap& page) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto bytes = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    // Widening each field to eight bytes keeps the hash independent of the field's own type; the
    // bytes go in host order, so a committed list holds for one byte order.
    auto value = [&](std::int64_t v) { bytes(&v, sizeof v); };
    auto colors = [&](const std::vector<Rgb>& table) {
        // The count goes in first, so the two tables cannot run together: two entries and none
        // would otherwise hash like one and one.
        value(static_cast<std::int64_t>(table.size()));
        for (const Rgb& c : table) bytes(&c, 3);
    };
    for (std::int64_t v :
         {std::int64_t{page.width}, std::int64_t{page.height}, std::int64_t{page.format.bpp},
          std::int64_t{page.format.hasMasks}, std::int64_t{page.format.masks.red},
          std::int64_t{page.format.masks.green}, std::int64_t{page.format.masks.blue},
          std::int64_t{page.format.alpha}, std::int64_t{page.format.transparent},
          std::int64_t{page.format.coreHeader}, std::int64_t{page.format.xPelsPerMeter},
          std::int64_t{page.format.yPelsPerMeter}})
        value(v);
    bytes(&page.format.transparentColor, 3);
    colors(page.format.colorTable);
    colors(page.format.ownPalette);
    // Rounds up to whole bytes and leaves out row padding: 10 pixels at 1 bpp give (10 + 7) / 8 =
    // 2 bytes. The 6 spare bits of the second byte are hashed too.
    const std::size_t used = (static_cast<std::size_t>(page.width) * page.format.bpp + 7) / 8;
    for (std::int32_t y = 0; y < page.height; ++y) bytes(page.row(y), used);
    char text[128];
    std::snprintf(text, sizeof text, "%dx%d %dbpp%s%s%s%s %016llx", page.width, page.height,
                  page.format.bpp, page.format.alpha ? " alpha" : "",
                  page.format.transparent ? " transparent" : "",
                  page.format.coreHeader ? " core" : "", page.format.hasMasks ? " masks" : "",
                  static_cast<unsigned long long>(h));
    return text;
}

// Only a Failure becomes an outcome; another exception leaves this function. A file that cannot be
// opened gives no bytes, and the outcome is then what `read` makes of empty input.
inline std::string outcomeOf(const std::filesystem::path& file, const Reader& read) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    try {
        return describePage(read(bytes));
    } catch (const Failure& f) {
        return std::string("fail ") + reasonName(f.reason());
    }
}

inline bool isFailure(const std::string& outcome) {
    // Searching from position 0 only makes this a prefix test. A decoded page's outcome starts
    // with its width, so it cannot match.
    return outcome.rfind("fail", 0) == 0;
}

// `actual` holds "name outcome" lines; compares them with data/<listName>.
inline void expectOutcomeList(const std::string& actual, const std::string& listName) {
    const std::filesystem::path listFile = std::filesystem::path(FOLIVANE_TEST_DATA) / listName;
    // Being set is enough, even to 0. GTEST_SKIP returns from this function and marks the test
    // skipped, so a rewriting run does not count as a comparison.
    if (std::getenv("FOLIVANE_UPDATE_EXPECTED")) {
        std::ofstream(listFile) << actual;
        GTEST_SKIP() << "rewrote " << listFile;
    }
    std::ifstream in(listFile);
    ASSERT_TRUE(in) << "missing " << listFile;
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(in, line);) {
        // Splits at the first space, so names must have none while outcomes may: "a.bmp 3x2 24bpp
        // ..." gives the key "a.bmp". Lines without a space are ignored.
        const auto space = line.find(' ');
        if (space != std::string::npos) expected[line.substr(0, space)] = line.substr(space + 1);
    }
    std::istringstream lines(actual);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << name << " is not in " << listName;
            continue;
        }
        EXPECT_EQ(line.substr(space + 1), it->second) << name;
        // Matched names are removed, so what remains at the end was listed but not run; a name
        // that comes twice in `actual` is reported as not listed the second time.
        expected.erase(it);
    }
    for (const auto& [name, outcome] : expected) ADD_FAILURE() << name << " is gone from the suite";
}

}  // namespace fv::test
