// Deterministic page images for the benchmarks: a painted colour page and a grey comic page,
// made to compress and decode like real scans (shading, line art, screentone, grain), not like
// noise or flat fills. The same seed always gives the same pixels; it does no file encoding.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace fvbench {

enum class PageKind { Colour, Comic, Bilevel };

// A colour page as a scanned A4-ish print at 250 dpi; a comic page as a B4 scan at 600 dpi.
inline constexpr std::int32_t kColourWidth = 2039;
inline constexpr std::int32_t kColourHeight = 2894;
inline constexpr std::int32_t kComicWidth = 4299;
inline constexpr std::int32_t kComicHeight = 6071;
// A black-and-white comic page for print: A5 at 1200 dpi (148 x 210 mm), 69 million pixels.
inline constexpr std::int32_t kBilevelWidth = 6992;
inline constexpr std::int32_t kBilevelHeight = 9921;

// 24 bpp (blue, green, red): gradients, softly shaded shapes, text-like strokes, mild grain.
fv::Bitmap makeColourPage(std::uint32_t seed);

// 8 bpp with a 256-entry grey table (index = grey level): panels with black borders, white
// gutters, line art of varying width, screentone at several densities, speech balloons.
fv::Bitmap makeComicPage(std::uint32_t seed);

// 1 bpp, table black, white: the comic page drawn at 1200 dpi and cut at mid grey, its
// screentone becoming dots of ink, as a print-ready 1-bit page is.
fv::Bitmap makeBilevelComicPage(std::uint32_t seed);

fv::Bitmap makePage(PageKind kind, std::uint32_t seed);
const char* kindName(PageKind kind);

}  // namespace fvbench
