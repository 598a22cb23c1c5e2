// Whether a JPEG page file can go into a PDF as it is (format notes: docs/formats/pdf.md): its
// header read by libjpeg, its data decoded at an eighth of its size as the reader checks it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/stop.h"
#include "image/pdf_writer.h"

namespace fv {

// The file as a DCTDecode image: 8-bit baseline, extended or progressive Huffman JPEG of
// 1 (grey), 3 (YCbCr, or RGB) or 4 (CMYK or YCCK, taken in Adobe's inverted convention as the
// JPEG reader takes them) components, with its ICC profile (APP2 ICC_PROFILE, every segment)
// when it is sound and has as many components; its data decoded in full first (checkJpegData),
// asking `stop`. Throws Failure where the JPEG reader would refuse the file once its header is
// read (its tables, sampling, scans, limits: the reader's reason) or once `stop` says so.
// Nothing for a file whose header libjpeg refuses, of another kind (arithmetic coding, 12
// bits, lossless, other components), or whose data ends early or is corrupt: the caller
// decodes those as every other page, and its reader refuses or fills them.
std::optional<PdfPassThrough> jpegForPdf(std::span<const std::uint8_t> file,
                                         const StopQuery& stop = {});

}  // namespace fv
