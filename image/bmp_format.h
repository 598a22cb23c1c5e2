// The BMP file layout that the reader and the writer share (docs/formats/bmp.md): header sizes,
// compression codes, where the colour masks sit and how long a colour table may be.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fv::bmp {

// "BM", file size, two reserved words, offset of the pixel data.
inline constexpr std::size_t kFileHeaderSize = 14;
// Its first four bytes are the size that tells the header kinds apart.
inline constexpr std::size_t kCoreHeaderSize = 12;
inline constexpr std::size_t kInfoHeaderSize = 40;
// The core header stores width and height in 16 bits.
inline constexpr std::int32_t kMaxCoreSide = 65535;

// The pixels per metre across and down, inside an info header (a core header has none).
inline constexpr std::size_t kXPelsOffset = 24;
inline constexpr std::size_t kYPelsOffset = 28;

// Red, green and blue masks: inside headers of this size and more (V2 info header and later)
// right after the 40-byte part, else the 12 bytes after the header.
inline constexpr std::size_t kMasksInHeaderSize = 52;
inline constexpr std::size_t kMasksOffset = kInfoHeaderSize;
inline constexpr std::size_t kMasksSize = 12;

// No pixel can index beyond 255: a longer colour table is refused and never written.
inline constexpr std::size_t kMaxTableEntries = 256;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
};

}  // namespace fv::bmp
