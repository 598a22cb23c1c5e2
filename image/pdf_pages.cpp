// The page tree of a PDF as our writer lays it out: see pdf_pages.h.
#include "image/pdf_pages.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace fv {
namespace {

// Returns text.size() when only white space is left, so callers test the bound before reading a
// character.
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
    // from_chars also accepts "inf" and "nan", which are no PDF numbers; the finite test turns
    // them away.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    at += static_cast<std::string_view::size_type>(end - begin);
    return value;
}

}  // namespace

// Searches the raw bytes for the exact spellings that PdfWriter's putPage and finish write,
// without following the xref table or parsing objects; a change to those strings there needs the
// same change here.
std::optional<PdfPages> pdfPagesOf(std::span<const std::uint8_t> pdf) {
    const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    constexpr std::string_view kTree = "/Type /Pages /Count";
    const auto tree = text.find(kTree);
    if (tree == std::string_view::npos) return std::nullopt;
    auto at = tree + kTree.size();
    const std::optional<double> count = number(text, at);
    // The upper bound keeps the cast to int32_t below in range.
    if (!count || *count < 1 || *count != std::floor(*count) || *count > 1e9) return std::nullopt;

    PdfPages pages;
    pages.count = static_cast<std::int32_t>(*count);
    constexpr std::string_view kBox = "/MediaBox";
    // Starts from the top of the file, not from the tree, because the writer puts its page objects
    // before the tree.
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
        // `at` is on the bracket, so at + 1 is at most text.size() and substr cannot throw. A user
        // unit counts only directly after the box; otherwise it stays 1.
        at = skipSpace(text, at + 1);
        if (text.substr(at, kUnit.size()) == kUnit) {
            at += kUnit.size();
            const std::optional<double> value = number(text, at);
            if (!value || *value <= 0) return std::nullopt;
            unit = *value;
        }
        // More boxes than pages: not a tree of ours.
        if (pages.sizes.size() == static_cast<std::size_t>(pages.count)) return std::nullopt;
        // Corners may come in either order. [0 0 7200 14400] with /UserUnit 2 gives 14400 by 28800
        // points.
        pages.sizes.push_back(
            {std::fabs(corners[2] - corners[0]) * unit, std::fabs(corners[3] - corners[1]) * unit});
    }
    // Catches too few boxes: a count of 3 with two boxes gives nothing.
    if (pages.sizes.size() != static_cast<std::size_t>(pages.count)) return std::nullopt;
    return pages;
}

}  // namespace fv
