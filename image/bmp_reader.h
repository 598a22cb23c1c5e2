// BMP reader: a whole file's bytes in, a page bitmap out (format notes: docs/formats/bmp.md).
#pragma once

#include <cstdint>
#include <span>

#include "image/bitmap.h"

namespace fv {

// A zero-length file is a 0 x 0 page. Throws Failure on anything the reader refuses.
Bitmap readBmp(std::span<const std::uint8_t> bytes);

}  // namespace fv
