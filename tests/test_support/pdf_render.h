// Test support: every page of a PDF rendered by the three engines that print it (poppler's
// pdftoppm, Ghostscript, MuPDF's mutool draw) at one resolution, anti-aliasing off, and compared
// with the pixels it must show (a spread file's). Test-only; a missing engine fails the test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/pixel_convert.h"
#include "test_support/page_files.h"

extern char** environ;

namespace fv::test {

// A rendered or expected page: 8-bit red, green, blue, row by row.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

inline RgbImage rgbImageOf(const Bitmap& b) {
    RgbImage image{b.width, b.height, {}};
    image.rgb.reserve(static_cast<std::size_t>(b.width) * b.height * 3);
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x) {
            const Rgb c = pixelColor(b, x, y);
            image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
        }
    return image;
}

// A binary PPM (P6, maxval 255), as all three engines write it (Ghostscript with a comment
// line); empty for anything else.
inline RgbImage readPpm(const Bytes& file) {
    std::size_t at = 0;
    const auto token = [&]() {
        for (;;) {
            while (at < file.size() && std::isspace(file[at])) ++at;
            if (at >= file.size() || file[at] != '#') break;
            while (at < file.size() && file[at] != '\n') ++at;
        }
        std::string t;
        while (at < file.size() && !std::isspace(file[at])) t += static_cast<char>(file[at++]);
        return t;
    };
    const std::string magic = token(), w = token(), h = token(), max = token();
    if (magic != "P6" || max != "255" || w.empty() || h.empty()) return {};
    const int width = std::atoi(w.c_str()), height = std::atoi(h.c_str());
    const std::size_t start = at + 1;  // one white space after the maximum
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    if (width <= 0 || height <= 0 || file.size() < start + size) return {};
    return {width, height, Bytes(file.begin() + start, file.begin() + start + size)};
}

enum class Engine { Poppler, Ghostscript, MuPdf };
inline constexpr Engine kEngines[] = {Engine::Poppler, Engine::Ghostscript, Engine::MuPdf};

inline const char* engineName(Engine e) {
    switch (e) {
        case Engine::Poppler:
            return "pdftoppm";
        case Engine::Ghostscript:
            return "gs";
        default:
            return "mutool";
    }
}

struct EngineRun {
    bool started = false;
    int status = -1;
    std::string said;  // standard output and standard error together
    std::vector<RgbImage> pages;
};

// Runs `argv` from PATH with both outputs in `said`; false when it could not start.
inline bool runTool(std::vector<std::string> argv, const std::string& outputPath, int& status,
                    std::string& said) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    const bool started =
        posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0 && pid > 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    int wait = 0;
    status = ::waitpid(pid, &wait, 0) == pid && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    const Bytes out = readFile(outputPath);
    said.assign(out.begin(), out.end());
    // posix_spawnp reports a missing program as exit 127 of the child.
    return status != 127;
}

// Every page of `pdf` rendered by `engine` at `dpi`, into files in `folder` (which it fills).
// Images are drawn as their pixels (no interpolation) and nothing is anti-aliased, so that a
// page's edges fall on whole pixels as the writer places them.
inline EngineRun renderPdf(Engine engine, const std::string& pdf, int dpi,
                           const std::string& folder) {
    const std::string r = std::to_string(dpi);
    const std::string prefix = folder + "/" + engineName(engine) + "-page";
    std::vector<std::string> argv;
    switch (engine) {
        case Engine::Poppler:
            argv = {"pdftoppm", "-r", r, "-aa", "no", "-aaVector", "no", pdf, prefix};
            break;
        case Engine::Ghostscript:
            argv = {"gs",
                    "-q",
                    "-dNOPAUSE",
                    "-dBATCH",
                    "-dSAFER",
                    "-sDEVICE=ppmraw",
                    "-r" + r,
                    "-dGraphicsAlphaBits=1",
                    "-dTextAlphaBits=1",
                    "-dInterpolateControl=0",
                    "-sOutputFile=" + prefix + "-%d.ppm",
                    pdf};
            break;
        case Engine::MuPdf:
            // -N: Debian's MuPDF has no colour management (it says so on every run without
            // it); its ICC spaces draw as their alternates.
            argv = {"mutool",           "draw", "-q", "-N", "-r", r, "-A", "0", "-c", "rgb", "-o",
                    prefix + "-%d.ppm", pdf};
            break;
    }
    EngineRun run;
    run.started = runTool(argv, folder + "/" + engineName(engine) + "-said", run.status, run.said);
    if (!run.started || run.status != 0) return run;
    // pdftoppm numbers its pages with as many digits as the last one has.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(std::string(engineName(engine)) + "-page-", 0) == 0) files.push_back(entry);
    }
    const auto number = [](const std::filesystem::path& p) {
        const std::string stem = p.stem().string();
        return std::stoi(stem.substr(stem.rfind('-') + 1));
    };
    std::sort(files.begin(), files.end(),
              [&](const auto& a, const auto& b) { return number(a) < number(b); });
    for (const auto& file : files) run.pages.push_back(readPpm(readFile(file)));
    return run;
}

// How closely a rectangle of a rendered page must match: exactly, or within `tolerance` levels
// of every channel (a JPEG page: each engine has its own JPEG decoder; CMYK: its own conversion
// to RGB), or not compared at all (kNotCompared).
struct Area {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    int tolerance = 0;
};
inline constexpr int kNotCompared = 256;

// What a page must show: the expected pixels, exact everywhere but in `areas` (later areas
// over earlier ones).
struct ExpectedPage {
    RgbImage image;
    std::vector<Area> areas;
};

// The first difference beyond its tolerance between `got` and `want`, as words; empty when
// there is none.
inline std::string differenceOf(const RgbImage& got, const ExpectedPage& want) {
    const RgbImage& w = want.image;
    if (got.width != w.width || got.height != w.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) +
               ", expected " + std::to_string(w.width) + "x" + std::to_string(w.height);
    std::vector<int> tolerance(static_cast<std::size_t>(w.width) * w.height, 0);
    for (const Area& a : want.areas)
        for (std::int32_t y = std::max(a.y, 0); y < std::min(a.y + a.height, w.height); ++y)
            for (std::int32_t x = std::max(a.x, 0); x < std::min(a.x + a.width, w.width); ++x)
                tolerance[static_cast<std::size_t>(y) * w.width + x] = a.tolerance;
    for (std::int32_t y = 0; y < w.height; ++y)
        for (std::int32_t x = 0; x < w.width; ++x) {
            const int allowed = tolerance[static_cast<std::size_t>(y) * w.width + x];
            const Rgb g = got.at(x, y), e = w.at(x, y);
            const int d = std::max({std::abs(g.r - e.r), std::abs(g.g - e.g), std::abs(g.b - e.b)});
            if (allowed < kNotCompared && d > allowed) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << int(g.r) << "," << int(g.g) << ","
                  << int(g.b) << ", expected " << int(e.r) << "," << int(e.g) << "," << int(e.b)
                  << " (within " << allowed << ")";
                return s.str();
            }
        }
    return {};
}

inline constexpr const char* kSetupHint = " (scripts/setup.sh installs it)";

// Renders `pdf` at `dpi` in each engine (files in `folder`) and gives every fault found: an
// engine missing, failing or saying anything, a page count other than the expected one, a
// page that differs. Empty when all three draw every page as expected.
inline std::vector<std::string> renderFaults(const std::string& pdf, int dpi,
                                             const std::vector<ExpectedPage>& pages,
                                             const std::string& folder) {
    std::vector<std::string> faults;
    for (const Engine engine : kEngines) {
        const std::string name = engineName(engine);
        const EngineRun run = renderPdf(engine, pdf, dpi, folder);
        if (!run.started) {
            faults.push_back(name + " is not installed" + kSetupHint);
            continue;
        }
        if (run.status != 0 || !run.said.empty())
            faults.push_back(name + " exited " + std::to_string(run.status) +
                             " saying: " + run.said);
        if (run.status != 0) continue;
        if (run.pages.size() != pages.size()) {
            faults.push_back(name + " drew " + std::to_string(run.pages.size()) +
                             " pages, expected " + std::to_string(pages.size()));
            continue;
        }
        for (std::size_t p = 0; p < pages.size(); ++p)
            if (const std::string d = differenceOf(run.pages[p], pages[p]); !d.empty())
                faults.push_back(name + ", page " + std::to_string(p + 1) + ": " + d);
    }
    return faults;
}

}  // namespace fv::test
