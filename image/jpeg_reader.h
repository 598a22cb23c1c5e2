// JPEG reader over libjpeg (API 62): a whole file's bytes in, a page bitmap out
// (format notes: docs/formats/jpeg.md). libjpeg's errors never end the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/checked.h"
#include "image/bitmap.h"

namespace fv {

struct JpegReadOptions {
    std::size_t maxPixelBytes = kMaxPixelBytes;  // the fuzz build lowers it to stay fast
    // A progressive file of many tiny scans makes every scan walk the whole image; real files
    // have at most a few dozen scans.
    int maxScans = 1000;
};

// 24 bpp for three components, 8 bpp with 236 dithered greys for one, 32 bpp (no alpha) for
// CMYK/YCCK. Throws Failure on an empty file, a bad header, or anything libjpeg refuses.
Bitmap readJpeg(std::span<const std::uint8_t> bytes, const JpegReadOptions& options = {});

}  // namespace fv
