// Per-pixel pieces the readers and the converter share, so that a pixel of one kind is made the
// same way whichever format it came from: an index at a depth below 8 bits, colour over black,
// ink to blue-green-red, a row's padding. Internal to image/; no loop over a page lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fv::pixel {

// Calls f(std::integral_constant<int, bpp>{}) for an indexed depth (1, 4 or 8), so that the
// kernel it picks is made for that depth.
template <typename F>
decltype(auto) withIndexDepth(int bpp, F&& f) {
    switch (bpp) {
        case 1:
            return f(std::integral_constant<int, 1>{});
        case 4:
            return f(std::integral_constant<int, 4>{});
        default:
            return f(std::integral_constant<int, 8>{});
    }
}

template <int Bpp>
inline unsigned getIndex(const std::uint8_t* row, std::int32_t x) {
    if constexpr (Bpp == 8) {
        return row[x];
    } else {
        constexpr int kPerByte = 8 / Bpp;
        const int shift = (kPerByte - 1 - x % kPerByte) * Bpp;
        return (row[x / kPerByte] >> shift) & ((1u << Bpp) - 1);
    }
}

template <int Bpp>
inline void putIndex(std::uint8_t* row, std::int32_t x, unsigned v) {
    if constexpr (Bpp == 8) {
        row[x] = static_cast<std::uint8_t>(v);
    } else {
        constexpr int kPerByte = 8 / Bpp;
        const int shift = (kPerByte - 1 - x % kPerByte) * Bpp;
        std::uint8_t& byte = row[x / kPerByte];
        byte = static_cast<std::uint8_t>((byte & ~(((1u << Bpp) - 1) << shift)) | (v << shift));
    }
}

// Colour c over black at opacity a, rounded to nearest.
inline std::uint8_t overBlack(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// One pixel from the paper each ink leaves (255 - ink, as Adobe's CMYK JPEGs store it): each
// colour is the paper left by its ink times the paper left by black; blue, green, red, 255.
inline void paperToBgrx(unsigned c, unsigned m, unsigned y, unsigned k, std::uint8_t* dst) {
    dst[0] = static_cast<std::uint8_t>(y * k / 255);
    dst[1] = static_cast<std::uint8_t>(m * k / 255);
    dst[2] = static_cast<std::uint8_t>(c * k / 255);
    dst[3] = 255;
}

// Zeroes a row's bits after its last pixel, so that equal images give equal bitmaps.
inline void clearPadding(std::uint8_t* row, std::int32_t width, int bpp, std::size_t stride) {
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
    const std::size_t used = (bits + 7) / 8;
    if (bits % 8 != 0) row[used - 1] &= static_cast<std::uint8_t>(0xFF00u >> (bits % 8));
    std::memset(row + used, 0, stride - used);
}

}  // namespace fv::pixel
