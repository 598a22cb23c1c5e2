// Whether a TIFF page file's data can go into a PDF as it is (format notes: docs/formats/pdf.md
// and tiff.md): its directory read by libtiff, its data decoded a row at a time to check it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/stop.h"
#include "image/pdf_writer.h"

namespace fv {

// The file's own data, once libtiff has decoded it to exactly the image's rows, for a page not
// turned whose bits come in the usual order (most significant first):
// - 1-bit, one strip (or one tile the image's size) of CCITT Group 3 or Group 4 data without
//   uncompressed mode: a CCITTFaxDecode image;
// - 8-bit CMYK of four samples, its rows as they are (every strip, joined) or one strip (or
//   tile) of Deflate or LZW data with or without the horizontal predictor: a DeviceCMYK image.
// Nothing for any other page: the caller decodes it. Throws Failure as readTiff does where the
// reader would refuse the page (the same checks, the same reasons).
std::optional<PdfPassThrough> tiffForPdf(std::span<const std::uint8_t> file, const StopQuery& stop);

}  // namespace fv
