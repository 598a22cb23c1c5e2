// What every PNG file starts with and what its gAMA chunk does to samples, shared by the PNG
// reader, the PNG writer, the resolution reader and the PDF probe (docs/formats/png.md).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace fv::png {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// gAMA holds the file gamma times 100000; the identity table is the one for 1 / 2.2.
inline constexpr double kGammaScale = 100000.0;
inline constexpr double kDisplayGamma = 2.2;

using GammaTable = std::array<std::uint8_t, 256>;

inline GammaTable identityGamma() {
    GammaTable g;
    for (int i = 0; i < 256; ++i) g[i] = static_cast<std::uint8_t>(i);
    return g;
}

// The table of a gAMA value above 0: 255 x (i / 255) ^ (1 / (value / 100000 x 2.2)), rounded.
inline GammaTable gammaTable(std::uint32_t value) {
    const double exponent = 1.0 / (value / kGammaScale * kDisplayGamma);
    GammaTable g;
    for (int i = 0; i < 256; ++i)
        g[i] = static_cast<std::uint8_t>(std::lround(255.0 * std::pow(i / 255.0, exponent)));
    return g;
}

}  // namespace fv::png
