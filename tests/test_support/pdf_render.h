// Renders a PDF's pages with the three engines Linux viewers and printing draw with (poppler's
// pdftoppm, Ghostscript, MuPDF's mutool) into PNG files, one per page, at a resolution.
// Test-only and minimal: a missing tool fails the test with the hint to run scripts/setup.sh.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fv::test {

enum class PdfEngine { Poppler, Ghostscript, MuPdf };

inline const char* engineName(PdfEngine e) {
    switch (e) {
        case PdfEngine::Poppler:
            return "pdftoppm";
        case PdfEngine::Ghostscript:
            return "gs";
        default:
            return "mutool";
    }
}

// The rendered pages' files in page order; empty after a failure the test already reports.
inline std::vector<std::filesystem::path> renderPdf(PdfEngine engine, const std::string& pdf,
                                                    int dpi, const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string tool = engineName(engine);
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
        ADD_FAILURE() << tool << " is missing: run scripts/setup.sh";
        return {};
    }
    fs::create_directories(folder);
    const std::string r = std::to_string(dpi);
    const std::string out = folder + "/" + tool;
    std::string command;
    switch (engine) {
        case PdfEngine::Poppler:
            command = "pdftoppm -r " + r + " -png '" + pdf + "' '" + out + "'";
            break;
        case PdfEngine::Ghostscript:
            // No anti-aliasing and no image interpolation: pixels as the images hold them.
            command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + r +
                      " -dTextAlphaBits=1 -dGraphicsAlphaBits=1 -dNOINTERPOLATE -sOutputFile='" +
                      out + "-%04d.png' '" + pdf + "'";
            break;
        case PdfEngine::MuPdf:
            command = "mutool draw -q -A 0 -r " + r + " -o '" + out + "-%04d.png' '" + pdf + "'";
            break;
    }
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        ADD_FAILURE() << "failed: " << command;
        return {};
    }
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(tool + "-", 0) == 0)
            pages.push_back(entry.path());
    // Page numbers are padded to one width by every engine: names sort as pages do.
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace fv::test
