// TIFF reader: a whole TIFF file's bytes in, a page bitmap out, through libtiff (format notes:
// docs/formats/tiff.md). One image a file. It does not open files and does not touch the
// drawing-surface state of a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/checked.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"

namespace fv {

struct TiffReadOptions {
    // The page, one decoded tile or row and, for a turned page, its copy; the fuzz build
    // lowers it to stay fast.
    std::size_t maxPixelBytes = kMaxPixelBytes;
    // Asked before every tile and every 64 rows of strips, so that a run that stops does not
    // wait for a large page.
    StopQuery stop;
};

// The page as a viewer shows it (the orientation applied), in the bitmap a PNG or BMP page of
// the same kind gives: 1-bit grey as 1 bpp black and white; 2- and 4-bit grey as 4 bpp of 16
// greys; 8- and 16-bit grey as 8 bpp of 256 greys; a palette as 1, 4 or 8 bpp with its
// colours; RGB of 8 or 16 bits as 24 bpp; with alpha (and grey with alpha) as 32 bpp
// premultiplied; 8-bit CMYK as 32 bpp without alpha. 16-bit samples are taken by their high
// byte. Throws Failure: BadSignature, Truncated, Corrupt (with libtiff's reason), Unsupported
// (a kind not read, or a file of more than one image, naming how many), TooLarge,
// OutOfMemory; Interrupted once `stop` says so.
Bitmap readTiff(std::span<const std::uint8_t> bytes, const TiffReadOptions& options = {});

// The page's size as shown and a read's peak memory, from the file's directory alone; a file
// of more than one image is refused here.
PageHeader readTiffHeader(std::span<const std::uint8_t> bytes);

// XResolution in ResolutionUnit inch (the default) or centimetre, as whole dots per inch;
// nothing without it, with no unit, or for bytes that are not a TIFF file. Never throws.
std::optional<int> tiffStoredDpi(std::span<const std::uint8_t> bytes);

}  // namespace fv
