// BMP writer: info-header or core-header layout, written straight from the bitmap's rows
// (format notes: docs/formats/bmp.md).
#pragma once

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

void writeBmp(const Bitmap& spread, const ByteSink& sink);

// The same bytes, but the pieces that are rows of the bitmap's own memory go to `rows` and
// all others to `sink`, in file order across both. Bytes given to `rows` stay valid and
// unchanged as long as the bitmap does, so `rows` may keep the pointers and write later.
void writeBmpWithRows(const Bitmap& spread, const ByteSink& sink, const ByteSink& rows);

}  // namespace fv
