// Whether a PNG page file can go into a PDF as it is (format notes: docs/formats/pdf.md): its
// chunks walked and checked as the PNG reader checks them, its image data inflated as it is
// read and checked as every PDF reader needs it, nothing kept but an ICC profile.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/stop.h"
#include "image/pdf_writer.h"

namespace fv {

// The file's image data (every IDAT chunk's data, joined) as a PNG-predicted FlateDecode image
// whose samples are exactly what the PNG reader makes of them: not interlaced; grey of 1, 2,
// 4 or 8 bits, 8-bit RGB, or a palette of 1 to 8 bits (an indexed space of the PLTE entries
// the reader takes, black beyond them); no tRNS; no gAMA but one whose table is the identity;
// every chunk's CRC right; the image data one complete zlib stream with a right Adler-32 of
// exactly the image's scanlines, filter types 0 to 4, nothing after it. Its iCCP profile comes
// along when it is sound and has the image's components. Nothing for any other file: the
// caller decodes those as every other page (and the reader refuses what it refuses). Asks
// `stop` as it inflates; throws Failure(Interrupted) once it says so, OutOfMemory where zlib
// has none, and never for the file's content.
std::optional<PdfPassThrough> pngForPdf(std::span<const std::uint8_t> file,
                                        const StopQuery& stop = {});

}  // namespace fv
