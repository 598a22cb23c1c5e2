// The resolution a PNG, JPEG or BMP page file stores, read apart from decoding: a look at a few
// header fields of the file's bytes, in whole dots per inch (notes: docs/formats/pdf.md). One
// function a format, each the stored resolution of its format's row (image/formats.h); the
// page readers never use them, and they decode no pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fv {

// The horizontal resolution stored in `bytes`, rounded to whole dots per inch: PNG pHYs in
// pixels per metre (unit 1); JPEG JFIF APP0 density in dots per inch (unit 1) or per centimetre
// (unit 2); BMP info header pixels per metre. Nothing when the file stores none: no such
// field, unit 0 (aspect ratio only), a value of 0 or below, a value that rounds to 0 dpi, a BMP
// core header, a damaged or truncated field, or bytes without the format's signature.
// The vertical resolution is not read: a page has one resolution for both directions.
// Never throw, never read past the bytes.
std::optional<int> pngStoredDpi(std::span<const std::uint8_t> bytes);
std::optional<int> jpegStoredDpi(std::span<const std::uint8_t> bytes);
std::optional<int> bmpStoredDpi(std::span<const std::uint8_t> bytes);

}  // namespace fv
