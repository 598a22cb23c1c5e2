// Resolution readers: PNG chunks walked up to the image data, JPEG markers up to the first scan,
// or the BMP info header read, for the one density field each format has. Every length is checked
// against the bytes before it is followed; nothing is allocated.
#include "image/resolution.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "image/bmp_format.h"
#include "image/byte_order.h"
#include "image/png_format.h"

namespace fv {
namespace {

// pHYs: pixels per unit across, down (4 bytes each), unit (1 = metre).
constexpr std::uint32_t kPhysSize = 9;
constexpr std::uint8_t kPhysMetre = 1;
// A JFIF APP0 segment up to its densities: length 2, "JFIF\0" 5, version 2, unit 1, 2 + 2.
constexpr std::size_t kJfifDensityEnd = 14;
constexpr std::uint8_t kJfifDotsPerInch = 1;
constexpr std::uint8_t kJfifDotsPerCm = 2;

// `dots` x numerator / denominator as whole dots per inch, rounded half up, in exact integer
// arithmetic (11811 per metre is 300 dpi, 299.9994); nothing when that is 0.
std::optional<int> wholeDpi(std::uint64_t dots, std::uint64_t numerator,
                            std::uint64_t denominator) {
    const std::uint64_t dpi = (dots * numerator + denominator / 2) / denominator;
    if (dpi == 0 || dpi > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(dpi);
}

// Per metre: x 0.0254 = x 254 / 10000. Per centimetre: x 2.54 = x 254 / 100.
std::optional<int> perMetre(std::uint64_t dots) {
    return wholeDpi(dots, 254, 10000);
}

}  // namespace

std::optional<int> pngStoredDpi(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof png::kSignature ||
        std::memcmp(bytes.data(), png::kSignature, sizeof png::kSignature) != 0)
        return std::nullopt;
    std::size_t at = sizeof png::kSignature;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = be32(&bytes[at]);
        const std::uint8_t* type = &bytes[at + 4];
        if (length > bytes.size() - at - 12) return std::nullopt;
        // pHYs must come before the image data; nothing after it counts.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return std::nullopt;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (length != kPhysSize) return std::nullopt;
            const std::uint8_t* data = type + 4;
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + kPhysSize);
            if (crc != be32(data + kPhysSize)) return std::nullopt;
            if (data[8] != kPhysMetre) return std::nullopt;
            return perMetre(be32(data));
        }
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<int> jpegStoredDpi(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;  // after SOI
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        // Fill bytes: any number of 0xFF before a marker.
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t marker = bytes[at++];
        // Markers without a segment.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // Start of scan, end of image: no JFIF header came first.
        if (marker == 0xDA || marker == 0xD9 || marker == 0x00) return std::nullopt;
        if (bytes.size() - at < 2) return std::nullopt;
        const std::size_t length = be16(&bytes[at]);
        if (length < 2 || length > bytes.size() - at) return std::nullopt;
        const std::uint8_t* segment = &bytes[at];
        if (marker == 0xE0 && length >= kJfifDensityEnd &&
            std::memcmp(segment + 2, "JFIF\0", 5) == 0) {
            const std::uint8_t unit = segment[9];
            const std::uint32_t x = be16(segment + 10);
            if (unit == kJfifDotsPerInch) return wholeDpi(x, 1, 1);
            if (unit == kJfifDotsPerCm) return wholeDpi(x, 254, 100);
            return std::nullopt;
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<int> bmpStoredDpi(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    if (bytes.size() < bmp::kFileHeaderSize + 4) return std::nullopt;
    const std::uint8_t* header = &bytes[bmp::kFileHeaderSize];
    const std::uint32_t size = le32(header);
    if (size < bmp::kXPelsOffset + 4 || bytes.size() - bmp::kFileHeaderSize < bmp::kXPelsOffset + 4)
        return std::nullopt;
    const auto pels = static_cast<std::int32_t>(le32(header + bmp::kXPelsOffset));
    if (pels <= 0) return std::nullopt;
    return perMetre(static_cast<std::uint64_t>(pels));
}

}  // namespace fv
