// What every PNG file starts with, shared by the PNG reader, the PNG writer and the resolution
// reader (docs/formats/png.md).
#pragma once

#include <cstdint>

namespace fv::png {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace fv::png
