// Times the window's sheet preview on a comic spread of two 26-million-pixel JPEG pages (B4
// scans at 600 dpi, as a scanner makes them): the first preview of a side, its pages read and
// reduced, against 0.5 s; the next showing of it, from the kept pages, against 0.1 s; and the
// next side, whose pages are new, for information. Each figure is the side's pages read and the
// side drawn at the picture area's size and at the larger view's. Run by hand on a quiet
// machine (docs/benchmarks.md); it writes its pages into a temporary folder.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/sheet_preview.h"
#include "bench/floors.h"
#include "bench/page_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFirstFloorSeconds = 0.5;
constexpr double kNextFloorSeconds = 0.1;
constexpr int kPages = 4;  // one sheet: sides 1a and 1b
constexpr QSize kPictureArea{162, 194};

double previewSeconds(const fv::JoinRequest& request, std::size_t k, fv::app::PreviewPages& pages) {
    const auto start = Clock::now();
    const fv::app::PreviewSide side = fv::app::previewSide(request, k, pages);
    fv::app::drawSide(side, kPictureArea, QFont());
    fv::app::drawSide(side, fv::app::SheetPreview::kLargeViewBox, QFont());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    fv::JoinRequest request;
    request.sourceFolder = QDir::toNativeSeparators(folder.path()).toStdString();
    for (int page = 1; page <= kPages; ++page) {
        const std::vector<std::uint8_t> file =
            fvbench::encodeGreyJpeg(fvbench::makeComicPage(static_cast<std::uint32_t>(page)));
        const std::string name = "p0" + std::to_string(page) + ".jpg";
        std::ofstream(request.sourceFolder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        request.pages.push_back(name);
    }
    request.names = {"1a", "1b"};

    // The window has its fonts loaded long before any preview: so does the benchmark.
    fv::app::PreviewSide warmUp;
    warmUp.geometry = fv::spreadGeometry({10, 10}, {10, 10}, 0);
    fv::app::drawSide(warmUp, fv::app::SheetPreview::kLargeViewBox, QFont());

    fv::app::PreviewPages pages;
    const double first = previewSeconds(request, 0, pages);
    const double again = previewSeconds(request, 0, pages);
    const double nextSide = previewSeconds(request, 1, pages);
    std::printf("| preview of a spread of two %d x %d JPEG pages | seconds | floor |\n",
                fvbench::kComicWidth, fvbench::kComicHeight);
    std::printf("|---|---:|---:|\n");
    std::printf("| first | %.3f | %.1f |\n", first, kFirstFloorSeconds);
    std::printf("| next (pages kept) | %.3f | %.1f |\n", again, kNextFloorSeconds);
    std::printf("| next side (new pages) | %.3f | - |\n", nextSide);
    const bool within = first <= kFirstFloorSeconds && again <= kNextFloorSeconds;
    std::printf("%s\n", within ? "within the floors" : "ABOVE A FLOOR");
    return within ? 0 : 1;
}
