// JPEG writer over libjpeg (API 62): baseline JFIF, quality 90, floating-point DCT
// (format notes: docs/formats/jpeg.md).
#pragma once

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

// Hands the stream to the sink in blocks of 256 KiB as it is encoded, so a failure may come
// after some bytes went out; what the sink throws comes out unchanged. Throws
// Failure(TooLarge) for a side above 65500 before the sink is called.
void writeJpeg(const Bitmap& spread, const ByteSink& sink);

}  // namespace fv
