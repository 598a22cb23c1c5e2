// The booklet file: a PdfWriter over a NewFile, and the drawing of a spread. See booklet.h.
#include "spreads/booklet.h"

#include <algorithm>
#include <cstdlib>

#include "common/failure.h"
#include "common/integer.h"
#include "image/formats.h"
#include "platform/paths.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

constexpr char kBookletName[] = "booklet.pdf";
// A spread that fills the paper exactly must not fail by a rounding error.
constexpr double kSlack = 1e-9;

// `overSpreadFill`: the half lies on nothing but the spread's fill, which its own fill may
// then leave as it is.
void drawHalf(std::vector<PdfStep>& steps, const PagePlace& place, const BookletHalf& half,
              bool overSpreadFill, Rgb spreadFill) {
    const PdfRect area{place.x, 0, place.width, place.height};
    // The columns the picture leaves open take the page bitmap's own fill.
    if (place.shift != 0 && !(overSpreadFill && half.fill == spreadFill))
        steps.push_back(PdfStep::fill(area, half.fill));
    if (half.image) {
        steps.push_back(PdfStep::draw(*half.image, place.x + place.shift, 0, area));
    } else {
        const std::int32_t open = std::abs(place.shift);
        steps.push_back(PdfStep::fill(
            {place.x + std::max(place.shift, 0), 0, place.width - open, place.height}, kWhite));
    }
}

}  // namespace

std::string bookletName(const std::string& prefix) {
    return prefix + kBookletName;
}

std::string bookletPath(const std::string& destFolder, const std::string& prefix) {
    return destFolder + platform::kSeparator + bookletName(prefix);
}

bool bookletPageFits(std::int32_t width, std::int32_t height, const BookletLayout& layout) {
    if (width <= 0 || height <= 0 || layout.dpi < 1) return false;
    const double w = pixelPoints(width, layout.dpi), h = pixelPoints(height, layout.dpi);
    if (!layout.paper) return pdfPageFits(w, h);
    const PaperPoints paper = paperPointsFor(*layout.paper, width, height);
    return w * layout.scale <= paper.width * (1 + kSlack) &&
           h * layout.scale <= paper.height * (1 + kSlack);
}

PdfPage spreadPage(const SpreadGeometry& spread, const BookletHalf& left, const BookletHalf& right,
                   const BookletLayout& layout) {
    PdfPage page;
    page.width = spread.width;
    page.height = spread.height;
    page.dpi = layout.dpi;
    if (layout.paper) {
        const PaperPoints paper = paperPointsFor(*layout.paper, spread.width, spread.height);
        page.sheet = PdfSheet{paper.width, paper.height, layout.scale, std::nullopt};
        // The fold runs down the middle of the gutter.
        if (layout.marks)
            page.sheet->marks =
                PdfSheet::Marks{mmPoints(kMarkGapMm), mmPoints(kMarkLengthMm),
                                spread.left.width + (spread.right.x - spread.left.width) / 2.0};
    }
    // The left page bitmap is the spread: its fill is everywhere no page covers.
    page.steps.push_back(PdfStep::fill({0, 0, spread.width, spread.height}, left.fill));
    drawHalf(page.steps, spread.left, left, true, left.fill);
    drawHalf(page.steps, spread.right, right, false, left.fill);
    return page;
}

Booklet::Booklet(std::string path, PdfInfo info, BookletLayout layout)
    : path_(std::move(path)), info_(std::move(info)), layout_(std::move(layout)) {}

Booklet::~Booklet() = default;

PdfWriter& Booklet::writer() {
    if (!pdf_) {
        file_.emplace(startNewFile(path_, kWriteBlock));
        pdf_ = std::make_unique<PdfWriter>(
            [this](const std::uint8_t* bytes, std::size_t size) { file_->put(bytes, size); },
            info_);
    }
    return *pdf_;
}

int Booklet::addImage(const PdfImage& image, const PdfImageData& data) {
    return writer().addImage(image, data);
}

void Booklet::appendSpread(const SpreadGeometry& spread, const BookletHalf& left,
                           const BookletHalf& right) {
    // The plan checked every spread its headers gave; a page file changed since then may
    // still make one that does not fit.
    if (!bookletPageFits(spread.width, spread.height, layout_))
        throw Failure(Reason::OutOfRange,
                      "cannot write " + path_ + ": the spread, " + IntToStr(spread.width) + " x " +
                          IntToStr(spread.height) + " pixels, does not fit its page");
    writer().appendPage(spreadPage(spread, left, right, layout_));
}

void Booklet::finish() {
    if (!pdf_) throw Failure(Reason::Unsupported, "cannot write " + path_ + ": no page");
    pdf_->finish();
    file_->finish();
    commitPending(*file_);
}

}  // namespace fv
