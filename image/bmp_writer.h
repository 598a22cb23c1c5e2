// BMP writer: info-header or core-header layout, written straight from the bitmap's rows
// (format notes: docs/formats/bmp.md).
#pragma once

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

void writeBmp(const Bitmap& spread, const ByteSink& sink);

}  // namespace fv
