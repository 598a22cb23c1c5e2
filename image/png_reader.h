// PNG reader: a whole PNG file's bytes in, a page bitmap out (format notes: docs/formats/png.md).
// It does not open files and does not touch the drawing-surface state of a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/checked.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"

namespace fv {

struct PngReadOptions {
    std::size_t maxPixelBytes = kMaxPixelBytes;  // the fuzz build lowers it to stay fast
    bool checkCrc = true;    // the fuzz build turns this off to reach deeper code
    bool checkAdler = true;  // zlib's Adler-32 of the image data
    // Asked before every chunk and every window of scanlines inflated, so that a run that
    // stops does not wait for a large page.
    StopQuery stop;
};

// Throws Failure (BadSignature, Truncated, Corrupt, Unsupported, TooLarge, OutOfMemory;
// Interrupted once `stop` says so).
// The drawing-surface state (fillColor, hasSurface) of the result is left at its defaults:
// readPageInto sets it, since it belongs to the page bitmap, not to the file.
Bitmap readPng(std::span<const std::uint8_t> bytes, const PngReadOptions& options = {});

// The page's size from the signature and IHDR alone; the cost is that of a palette or truecolour
// page with transparency where the colour type allows it.
PageHeader readPngHeader(std::span<const std::uint8_t> bytes);

}  // namespace fv
