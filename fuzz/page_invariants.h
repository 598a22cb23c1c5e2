// What a page that a reader gives must satisfy, whatever bytes it came from: the fuzz targets
// check it on every page that reads, the reader tests on pages of damaged files. Each check
// returns what is wrong, or an empty text; none looks at pixel values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/bitmap.h"
#include "image/pixel_format.h"

namespace fv::invariants {

// The size fields match the buffer, the depth is one a page bitmap has, and the colour table
// fits the depth (and is empty above 8 bpp). Only a reader that makes empty pages passes
// `emptyAllowed`.
inline std::string layoutFault(const Bitmap& page, bool emptyAllowed) {
    const std::int32_t least = emptyAllowed ? 0 : 1;
    if (page.width < least || page.height < least) return "size below the least a page has";
    if (!page.pixels) return "no pixel buffer";
    if (!isBitDepth(page.format.bpp)) return "bits per pixel " + std::to_string(page.format.bpp);
    if (page.stride != rowStride(page.width, page.format.bpp))
        return "stride does not match the width";
    const bool indexed = isIndexedDepth(page.format.bpp);
    if (indexed && page.format.colorTable.size() > (std::size_t{1} << page.format.bpp))
        return "colour table larger than the depth allows";
    if (!indexed && !page.format.colorTable.empty()) return "colour table above 8 bpp";
    return {};
}

// A PNG page has the alpha mark exactly when it is 32 bpp (only partial transparency makes one).
inline std::string pngPageFault(const Bitmap& page) {
    std::string fault = layoutFault(page, false);
    if (fault.empty() && page.format.alpha != (page.format.bpp == 32))
        fault = "alpha mark without 32 bpp";
    return fault;
}

// A BMP page carries no transparency, and an own palette of at most 256 entries.
inline std::string bmpPageFault(const Bitmap& page) {
    std::string fault = layoutFault(page, true);
    if (fault.empty() && page.format.ownPalette.size() > 256)
        fault = "own palette beyond 256 entries";
    if (fault.empty() && (page.format.alpha || page.format.transparent))
        fault = "transparency in a BMP page";
    return fault;
}

// A JPEG page is 8 bpp grey (a table of 236 greys), 24 bpp colour or 32 bpp from CMYK.
inline std::string jpegPageFault(const Bitmap& page) {
    std::string fault = layoutFault(page, false);
    if (!fault.empty()) return fault;
    if (page.format.bpp != 8 && page.format.bpp != 24 && page.format.bpp != 32)
        return "bits per pixel " + std::to_string(page.format.bpp);
    if ((page.format.bpp == 8) != (page.format.colorTable.size() == 236))
        return "grey table of the wrong size";
    return {};
}

// A TIFF page has the alpha mark only at 32 bpp and no colour-key transparency, and its header
// told its size before the read (orientations 5 to 8 swap the sides).
inline std::string tiffPageFault(const Bitmap& page) {
    std::string fault = layoutFault(page, false);
    if (!fault.empty()) return fault;
    if (page.format.alpha && page.format.bpp != 32) return "alpha mark without 32 bpp";
    if (page.format.transparent) return "colour-key transparency in a TIFF page";
    return {};
}

}  // namespace fv::invariants
