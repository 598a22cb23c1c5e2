// JPEG writer over libjpeg (API 62): baseline JFIF, quality 90, floating-point DCT
// (format notes: docs/formats/jpeg.md).
#pragma once

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

// Builds the whole stream in memory and hands it to the sink in one call. Throws
// Failure(TooLarge) for a side above 65500 before the sink is called.
void writeJpeg(const Bitmap& spread, const ByteSink& sink);

}  // namespace fv
