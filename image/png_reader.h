// PNG reader: a whole PNG file's bytes in, a page bitmap out (format notes: docs/formats/png.md).
// It does not open files and does not touch the drawing-surface state of a page.
#pragma once

#include <cstdint>
#include <span>

#include "image/bitmap.h"

namespace fv {

struct PngReadOptions {
    bool checkCrc = true;      // the fuzz build turns this off to reach deeper code
    bool checkAdler = true;    // zlib's Adler-32 of the image data
};

// Throws Failure (BadSignature, Truncated, Corrupt, Unsupported, TooLarge, OutOfMemory).
// The result has hasSurface set, and fillColor black when the page came out with alpha.
Bitmap readPng(std::span<const std::uint8_t> bytes, const PngReadOptions& options = {});

}  // namespace fv
