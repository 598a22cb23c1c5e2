// Whether a JPEG page file can go into a PDF as it is (format notes: docs/formats/pdf.md): its
// header read by libjpeg and its markers walked, nothing decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/pdf_writer.h"

namespace fv {

// The file as a DCTDecode image: 8-bit baseline, extended or progressive Huffman JPEG of
// 1 (grey), 3 (YCbCr, or RGB) or 4 (CMYK or YCCK, taken in Adobe's inverted convention as the
// JPEG reader takes them) components, with its ICC profile (APP2 ICC_PROFILE, every segment)
// when it has one of as many components. Nothing for a file the JPEG reader would refuse at
// its header or for its size or scans (arithmetic coding, 12 bits, lossless, a cost beyond
// kMaxPixelBytes, too many scans), nor for one it decodes otherwise: the caller decodes those
// as every other page. Never throws for the file's content.
std::optional<PdfPassThrough> jpegForPdf(std::span<const std::uint8_t> file);

}  // namespace fv
