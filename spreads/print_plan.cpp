// The rules of printing a booklet: see print_plan.h.
#include "spreads/print_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace fv {
namespace {

constexpr double kMicrometresPerPoint = 25400.0 / 72.0;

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

std::string_view::size_type skipSpace(std::string_view text, std::string_view::size_type at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == '\t' || text[at] == '\f' || text[at] == '\0'))
        ++at;
    return at;
}

// A PDF number at `at` (after white space); `at` moves past it.
std::optional<double> number(std::string_view text, std::string_view::size_type& at) {
    at = skipSpace(text, at);
    double value = 0;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    at += static_cast<std::string_view::size_type>(end - begin);
    return value;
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
    const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    constexpr std::string_view kTree = "/Type /Pages /Count";
    const auto tree = text.find(kTree);
    if (tree == std::string_view::npos) return std::nullopt;
    auto at = tree + kTree.size();
    const std::optional<double> count = number(text, at);
    if (!count || *count < 1 || *count != std::floor(*count) || *count > 1e9) return std::nullopt;

    BookletPages pages;
    pages.count = static_cast<std::int32_t>(*count);
    std::int32_t boxes = 0;
    constexpr std::string_view kBox = "/MediaBox";
    for (auto box = text.find(kBox); box != std::string_view::npos;
         box = text.find(kBox, box + kBox.size())) {
        at = skipSpace(text, box + kBox.size());
        if (at >= text.size() || text[at] != '[') return std::nullopt;
        ++at;
        double corners[4];
        for (double& corner : corners) {
            const std::optional<double> value = number(text, at);
            if (!value) return std::nullopt;
            corner = *value;
        }
        at = skipSpace(text, at);
        if (at >= text.size() || text[at] != ']') return std::nullopt;
        double unit = 1;
        constexpr std::string_view kUnit = "/UserUnit";
        at = skipSpace(text, at + 1);
        if (text.substr(at, kUnit.size()) == kUnit) {
            at += kUnit.size();
            const std::optional<double> value = number(text, at);
            if (!value || *value <= 0) return std::nullopt;
            unit = *value;
        }
        const auto micrometres = [&](double points) {
            return static_cast<std::int64_t>(
                std::llround(std::fabs(points) * unit * kMicrometresPerPoint));
        };
        const std::int64_t width = micrometres(corners[2] - corners[0]);
        const std::int64_t height = micrometres(corners[3] - corners[1]);
        if (boxes == 0) {
            pages.width = width;
            pages.height = height;
        } else if (width != pages.width || height != pages.height) {
            pages.sameSize = false;
        }
        ++boxes;
    }
    if (boxes != pages.count) return std::nullopt;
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
