// The rules of printing a booklet: see print_plan.h.
#include "spreads/print_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/pdf_pages.h"
#include "spreads/paper.h"

namespace fv {
namespace {

constexpr double kMicrometresPerPoint = kMicrometresPerInch / 72.0;

// Page ranges as the print system reads them: "1,3,5", ascending, whatever the pass's order.
std::string rangesText(std::vector<std::int32_t> pages) {
    std::sort(pages.begin(), pages.end());
    std::string text;
    for (const std::int32_t page : pages) {
        if (!text.empty()) text += ',';
        text += std::to_string(page);
    }
    return text;
}

// The pages of one side of every sheet, first sheet first or last sheet first.
PrintPass sidePass(std::int32_t pageCount, PassSides sides, bool reversed) {
    PrintPass pass;
    pass.sides = sides;
    pass.reversed = reversed;
    for (std::int32_t page = sides == PassSides::SideA ? 1 : 2; page <= pageCount; page += 2)
        pass.pages.push_back(page);
    if (reversed) std::reverse(pass.pages.begin(), pass.pages.end());
    return pass;
}

bool within(std::int64_t a, std::int64_t b) {
    return std::llabs(a - b) <= kMediumTolerance;
}

}  // namespace

std::vector<PrintPass> printPasses(std::int32_t pageCount, Duplex duplex, Stacking stacking) {
    if (duplex == Duplex::Automatic) {
        PrintPass all;
        for (std::int32_t page = 1; page <= pageCount; ++page) all.pages.push_back(page);
        return {all};
    }
    // A face-down printer lays the first sheet at the bottom of its stack, printed side down;
    // turned over, that stack feeds the first sheet first again, and the second pass lays it at
    // the bottom once more, side a up: the finished stack reads from its bottom, the wrong way.
    // Printed last sheet first, the finished stack holds sheet 1 on top, side a up.
    const bool reversed = stacking == Stacking::FaceDown;
    return {sidePass(pageCount, PassSides::SideA, reversed),
            sidePass(pageCount, PassSides::SideB, reversed)};
}

std::vector<PrintOption> jobOptions(const JobSettings& settings, const PrintPass& pass) {
    std::vector<PrintOption> options = {
        {"sides", pass.sides == PassSides::Both ? "two-sided-short-edge" : "one-sided"},
        {"print-scaling", "none"},
        {"fit-to-page", "false"},
        {"media", settings.media},
        {"copies", std::to_string(settings.copies)},
        // Each copy a whole booklet: uncollated copies would print every sheet N times over.
        {"multiple-document-handling", "separate-documents-collated-copies"},
    };
    if (pass.sides != PassSides::Both) {
        options.push_back({"page-ranges", rangesText(pass.pages)});
        // The print system keeps a document's order within its ranges unless told otherwise.
        options.push_back({"outputorder", pass.reversed ? "reverse" : "normal"});
    }
    return options;
}

bool isSizeRange(const Medium& medium) {
    return medium.name.rfind("custom_", 0) == 0;
}

const Medium* mediumFor(std::int64_t width, std::int64_t height, std::span<const Medium> listed) {
    const Medium* borderless = nullptr;
    for (const Medium& medium : listed) {
        if (isSizeRange(medium)) continue;
        if (!(within(width, medium.width) && within(height, medium.height)) &&
            !(within(width, medium.height) && within(height, medium.width)))
            continue;
        // A borderless size asks the printer for more than the booklet needs: taken only where
        // the destination lists the paper no other way.
        if (medium.name.find("borderless") == std::string::npos) return &medium;
        if (borderless == nullptr) borderless = &medium;
    }
    return borderless;
}

std::optional<BookletPages> bookletPagesOf(std::span<const std::uint8_t> pdf) {
    const std::optional<PdfPages> tree = pdfPagesOf(pdf);
    if (!tree) return std::nullopt;
    const auto micrometres = [](double points) {
        return static_cast<std::int64_t>(std::llround(points * kMicrometresPerPoint));
    };
    BookletPages pages;
    pages.count = tree->count;
    pages.width = micrometres(tree->sizes.front().width);
    pages.height = micrometres(tree->sizes.front().height);
    for (const PdfPageSize& size : tree->sizes)
        if (micrometres(size.width) != pages.width || micrometres(size.height) != pages.height)
            pages.sameSize = false;
    return pages;
}

JobVerdict judgeJob(JobState state, std::span<const std::string> reasons) {
    switch (state) {
        case JobState::Pending:
            return std::find(reasons.begin(), reasons.end(), "printer-stopped") != reasons.end()
                       ? JobVerdict::Failed
                       : JobVerdict::Waiting;
        case JobState::Processing:
        case JobState::Completed:
            return JobVerdict::Taken;
        case JobState::Held:
        case JobState::Stopped:
        case JobState::Canceled:
        case JobState::Aborted:
            break;
    }
    return JobVerdict::Failed;
}

}  // namespace fv
