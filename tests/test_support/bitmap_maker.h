// Makes small page bitmaps in code for tests, reads and writes their pixels by the memory
// layout alone (without the bitmap primitives under test), and gathers a writer's bytes.
// Test-only; it checks nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv::test {

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 255, 0};

// A width x height bitmap at bpp, every byte of its buffer 0.
inline Bitmap makeBitmap(std::int32_t width, std::int32_t height, int bpp,
                         std::vector<Rgb> table = {}) {
    Bitmap b;
    allocatePixels(b, width, height, bpp);
    std::memset(b.pixels.get(), 0, b.byteSize());
    b.format.colorTable = std::move(table);
    return b;
}

inline std::vector<Rgb> greyTable(int entries) {
    std::vector<Rgb> t;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        t.push_back({v, v, v});
    }
    return t;
}

// Raw pixel value: an index for 1/4/8 bpp, the little-endian word for 16 and 32, B|G<<8|R<<16
// for 24.
inline std::uint32_t rawPixel(const Bitmap& b, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = b.row(y);
    if (b.format.bpp < 8) {
        const int bit = x * b.format.bpp;
        return (row[bit / 8] >> (8 - b.format.bpp - bit % 8)) & ((1u << b.format.bpp) - 1);
    }
    const std::uint8_t* p = row + x * (b.format.bpp / 8);
    std::uint32_t v = 0;
    for (int i = b.format.bpp / 8 - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

inline void setRaw(Bitmap& b, std::int32_t x, std::int32_t y, std::uint32_t v) {
    std::uint8_t* row = b.row(y);
    if (b.format.bpp < 8) {
        const int bit = x * b.format.bpp;
        const int shift = 8 - b.format.bpp - bit % 8;
        row[bit / 8] = static_cast<std::uint8_t>(
            (row[bit / 8] & ~(((1u << b.format.bpp) - 1) << shift)) | (v << shift));
        return;
    }
    std::uint8_t* p = row + x * (b.format.bpp / 8);
    for (int i = 0; i < b.format.bpp / 8; ++i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// A colour as a 24 bpp or plain 32 bpp raw value (fourth byte `a`).
inline std::uint32_t bgr(Rgb c, std::uint32_t a = 0) {
    return c.b | c.g << 8 | c.r << 16 | a << 24;
}

// What a writer (writePng, writeBmp, ...) gives for `b`, gathered in memory.
template <typename Writer>
std::vector<std::uint8_t> encodeToBytes(Writer writer, const Bitmap& b) {
    std::vector<std::uint8_t> out;
    writer(b, ByteSink([&out](const std::uint8_t* data, std::size_t size) {
               out.insert(out.end(), data, data + size);
           }));
    return out;
}

}  // namespace fv::test
