// A PDF page of a whole bitmap, as a run writes a page it decoded: the PNG writer's image data
// as the page's one image, drawn at its pixel size. Test-only; it checks nothing.
#pragma once

#include "image/bitmap.h"
#include "image/pdf_writer.h"
#include "image/png_writer.h"

namespace fv::test {

inline void appendBitmapPage(PdfWriter& pdf, const Bitmap& image, int dpi) {
    const int id = pdf.addImage(pdfImageOf(pngImageFormat(image)),
                                [&image](const ByteSink& sink) { writePngImageData(image, sink); });
    PdfPage page;
    page.width = image.width;
    page.height = image.height;
    page.dpi = dpi;
    page.steps.push_back(PdfStep::draw(id, 0, 0, {0, 0, image.width, image.height}));
    pdf.appendPage(page);
}

}  // namespace fv::test
