// The page tree of a PDF as pdf_writer.cpp lays it out: the page count of its root and each
// page's media box in turn, optionally in user units. What reads a booklet back (printing it)
// asks here, beside the writer, so that the layout is known in one place; a PDF of another
// layout gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fv {

// A page's media box in points, its user unit applied.
struct PdfPageSize {
    double width = 0;
    double height = 0;
};

struct PdfPages {
    std::int32_t count = 0;          // the page tree's /Count
    std::vector<PdfPageSize> sizes;  // every page's media box, in file order: `count` of them
};

// Nothing where the file holds no such page tree, or its boxes are not one a page.
std::optional<PdfPages> pdfPagesOf(std::span<const std::uint8_t> pdf);

}  // namespace fv
