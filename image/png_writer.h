// PNG writer: a page bitmap in, PNG bytes out to a sink, row by row, never holding the
// compressed image whole (format notes: docs/formats/png.md). Its image data, the zlib stream
// of Sub-filtered rows, is also what the PDF writer embeds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

// Palette PNG for 1/4/8 bpp, 8-bit truecolour otherwise; Sub filter on every row; zlib level 7;
// IDAT chunks of 65535 bytes but the last; tRNS when the bitmap has the transparent mark.
void writePng(const Bitmap& spread, const ByteSink& sink);

// What the image data of a bitmap holds, as IHDR, PLTE and tRNS say it.
struct PngImageFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool palette = false;     // indices into `colors` (colour type 3), or red, green, blue (type 2)
    int bitDepth = 8;         // bits per index (1, 4, 8), or per colour sample (8)
    std::vector<Rgb> colors;  // palette: 2^bitDepth entries, the colour table's, then black
    std::optional<int> transparentIndex;  // palette: the first entry of the transparent colour
    std::optional<Rgb> transparentColor;  // truecolour: the transparent colour
};

// The format of `spread`'s image data, computed without compressing anything. Throws
// Failure(Unsupported) for a bitmap without pixels or of an unknown bits-per-pixel value.
PngImageFormat pngImageFormat(const Bitmap& spread);

// The image data of `spread` as writePng puts it in its IDAT chunks: one zlib stream (level 7,
// 32 KiB window, memory level 8, default strategy) of every row, top first, each led by its
// filter byte 1 (Sub). It reaches the sink in pieces of 65535 bytes but the last (1 to 65535
// bytes). Safe to call on several threads at once. Returns pngImageFormat(spread).
PngImageFormat writePngImageData(const Bitmap& spread, const ByteSink& sink);

}  // namespace fv
