// BMP reader: a whole file's bytes in, a page bitmap out (format notes: docs/formats/bmp.md).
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

struct BmpReadOptions {
    std::size_t maxPixelBytes = kMaxPixelBytes;  // the fuzz build lowers it to stay fast
    // Asked every few rows or RLE codes, so that a run that stops does not wait for a large
    // page.
    StopQuery stop;
};

// A zero-length file is a 0 x 0 page. Throws Failure (BadSignature, Truncated, Corrupt,
// Unsupported, TooLarge, OutOfMemory) on anything the reader refuses; Interrupted once `stop`
// says so.
Bitmap readBmp(std::span<const std::uint8_t> bytes, const BmpReadOptions& options = {});

// The page's size from the file and info headers alone (a zero-length file is a 0 x 0 page).
PageHeader readBmpHeader(std::span<const std::uint8_t> bytes);

}  // namespace fv
