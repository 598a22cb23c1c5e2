// Whether a TIFF page file's data can go into a PDF as it is (format notes: docs/formats/pdf.md
// and tiff.md): its directory read by libtiff, its one strip or tile decoded to check it and
// dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/stop.h"
#include "image/pdf_writer.h"

namespace fv {

// A 1-bit page of one strip (or one tile the image's size) of CCITT Group 3 or Group 4 data,
// bits in the usual order (most significant first), not turned, coded without uncompressed
// mode: that data as a CCITTFaxDecode image, once libtiff has decoded it to exactly the
// image's rows. Nothing for any other page: the caller decodes it. Throws Failure as
// readTiff does where the reader would refuse the page (the same checks, the same reasons).
std::optional<PdfPassThrough> tiffForPdf(std::span<const std::uint8_t> file, const StopQuery& stop);

}  // namespace fv
