// JPEG reader over libjpeg (API 62): a whole file's bytes in, a page bitmap out
// (format notes: docs/formats/jpeg.md). libjpeg's errors never end the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/checked.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"

namespace fv {

struct JpegReadOptions {
    // The page and libjpeg's whole-image buffers together (see readJpegHeader); the fuzz build
    // lowers it to stay fast.
    std::size_t maxPixelBytes = kMaxPixelBytes;
    // Every scan of a progressive file walks all blocks of its components, so a file of many
    // cheap scans costs time out of all proportion to its size; real files have a few dozen
    // scans at most.
    int maxScans = 1000;
    // The blocks decoded over all scans: about a dozen passes over the largest page the byte
    // limit allows (5 million blocks), a few seconds of decoding. libjpeg's own progression
    // makes 6 passes for grey and about 5 for 4:2:0 colour (docs/formats/jpeg.md).
    std::uint64_t maxScanBlocks = 64'000'000;
    // Decodes the page at 1/scaleDenom of its size (1, 2, 4 or 8; any other value counts as 1),
    // each side rounded up, through libjpeg's scaled inverse DCT: a preview of a large page
    // costs a fraction of its full decode. The cost checks stay those of the full page.
    int scaleDenom = 1;
    // Asked at every step of libjpeg's passes (a row of blocks read or a few rows made): a
    // legal file may take a minute to decode, and a run that stops does not wait for it.
    StopQuery stop;
    // Not null: told what libjpeg said of data it still decoded (a warning of data ending early,
    // EndsEarly; of corrupt data, Corrupt; else None).
    PageDamage* damage = nullptr;
};

// 24 bpp for three components, 8 bpp with 236 dithered greys for one, 32 bpp (no alpha) for
// CMYK/YCCK. Throws Failure on an empty file, a bad header, or anything libjpeg refuses;
// TooLarge, before anything of the image's size is allocated, when the header's cost goes beyond
// maxPixelBytes, and as soon as the scans go beyond maxScans or maxScanBlocks; Interrupted at
// the first step after `stop` says so.
Bitmap readJpeg(std::span<const std::uint8_t> bytes, const JpegReadOptions& options = {});

// Every check readJpeg makes, the file's entropy-coded data decoded in full, but at an eighth
// of its size (libjpeg's DC-only inverse DCT, grey output for YCbCr) into one row: what a read
// would meet, at a small part of its time and without the page's pixels. Throws Failure as
// readJpeg would (its limits and stop included); returns what was wrong with data that still
// decodes, as soon as it meets it (what libjpeg would then fill, or refuse, is a read's to find).
PageDamage checkJpegData(std::span<const std::uint8_t> bytes, const JpegReadOptions& options = {});

// The page's size and the bytes a read of the file holds at its peak, from the markers up to the
// first scan's header: the page, plus libjpeg's coefficients of the whole image for a
// progressive or multi-scan file (128 bytes per 8 x 8 block of every component). Throws
// Failure as readJpeg does on a header.
PageHeader readJpegHeader(std::span<const std::uint8_t> bytes);

}  // namespace fv
