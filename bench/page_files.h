// Page files for the benchmarks: a generated page encoded as the book would bring it. Comic
// pages are grey files: one-component JPEGs straight from libjpeg (as a scanner makes them) and
// 8-bit grey PNGs (as a drawing program exports them); other files come from our writers, or
// from the floor's encoders while a writer is not built yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/page_generator.h"
#include "image/bitmap.h"

namespace fvbench {

// `ext` is "png", "jpg", "bmp" or "tif" (a 1 bpp page only). When a floor encoder stood in for our
// writer, `note` (if given) says so.
std::vector<std::uint8_t> encodePage(const fv::Bitmap& page, const std::string& ext, PageKind kind,
                                     std::string* note = nullptr);

}  // namespace fvbench
