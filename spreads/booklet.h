// The booklet file: for a format that holds a whole book in one file (PDF), every spread one
// page of it, in print order, drawn from its pages' own images where the spread files are
// composed: the two pages at the places the composition gives them, the fill around them,
// blank pages as white areas. Written like every spread file: it appears under its name only
// once complete, and a run that fails or stops leaves none. It knows nothing of the run's
// order or threads: spreads come to it one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/pdf_writer.h"
#include "platform/files.h"
#include "spreads/compose.h"
#include "spreads/paper.h"

namespace fv {

// The booklet's file name: prefix + "booklet.pdf".
std::string bookletName(const std::string& prefix);
// Destination folder text + separator + bookletName(prefix).
std::string bookletPath(const std::string& destFolder, const std::string& prefix);

// How every page of the booklet is laid out: the spread's own size at `dpi`, or centred on a
// paper, scaled by `scale`, with marks when asked.
struct BookletLayout {
    int dpi = 300;
    std::optional<Paper> paper;
    double scale = 1;
    bool marks = false;
};

// Whether a spread of width x height pixels can be a page of a booklet laid out as `layout`:
// at its own size within PDF's limits, or on the paper at the layout's scale.
bool bookletPageFits(std::int32_t width, std::int32_t height, const BookletLayout& layout);

// One half of a spread as the booklet draws it: a page's image (by the writer's number; its
// pixel size is the half's) or a blank page (white, the half's size), and the fill colour of
// the page bitmap that held it, which the creep's open columns take.
struct BookletHalf {
    std::optional<int> image;
    Rgb fill = kWhite;
};

// The page of a spread: the spread's fill colour (the left page bitmap's) under everything,
// then the left half, then the right half (over the left one where a negative gutter makes
// them overlap), each half's picture moved by its creep and cut at the half's edges.
PdfPage spreadPage(const SpreadGeometry& spread, const BookletHalf& left, const BookletHalf& right,
                   const BookletLayout& layout);

class Booklet {
  public:
    // The file is created with the first image. A read-only file of its name refuses it.
    Booklet(std::string path, PdfInfo info, BookletLayout layout);
    ~Booklet();  // discards the file unless it was put in place

    const std::string& path() const { return path_; }
    const BookletLayout& layout() const { return layout_; }

    // Writes one page's image into the file; the number is what a BookletHalf names it by.
    // Throws Failure (the file is then unusable; drop the booklet).
    int addImage(const PdfImage& image, const PdfImageData& data);
    // One page of the file showing the spread. Throws Failure, as addImage.
    void appendSpread(const SpreadGeometry& spread, const BookletHalf& left,
                      const BookletHalf& right);

    // Writes the end of the file, flushes it and puts it in place. Throws Failure.
    void finish();

  private:
    PdfWriter& writer();

    std::string path_;
    PdfInfo info_;
    BookletLayout layout_;
    std::optional<platform::NewFile> file_;
    std::unique_ptr<PdfWriter> pdf_;
};

}  // namespace fv
