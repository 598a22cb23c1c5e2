// PNG writer: a page bitmap in, PNG bytes out to a sink, row by row, never holding the
// compressed image whole (format notes: docs/formats/png.md).
#pragma once

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

// Palette PNG for 1/4/8 bpp, 8-bit truecolour otherwise; Sub filter on every row; zlib level 7;
// IDAT chunks of 65535 bytes but the last; tRNS when the bitmap has the transparent mark.
void writePng(const Bitmap& spread, const ByteSink& sink);

}  // namespace fv
