// The shared pixel-format facts: see pixel_format.h.
#include "image/pixel_format.h"

#include <algorithm>

namespace fv {

BitMasks effectiveMasks(const Bitmap& bitmap) {
    const BitMasks& m = bitmap.format.masks;
    // Masks that are all zero count as absent even when hasMasks is set, so the depth then picks a
    // standard layout.
    if (bitmap.format.hasMasks && (m.red | m.green | m.blue) != 0) return m;
    if (bitmap.format.bpp == 16) return bitmap.format.hasMasks ? kMasks565 : kMasks555;
    // The depth is not checked here: any depth but 16 without usable masks gets 8-8-8.
    return kMasks888;
}

bool isPlainBgrx(const Bitmap& bitmap) {
    return bitmap.format.bpp == 32 && effectiveMasks(bitmap) == kMasks888;
}

PaletteBgrx paletteBgrx(std::span<const Rgb> table, std::uint8_t fourth) {
    PaletteBgrx palette;
    // Filling all 256 entries first keeps indices past a short table from reading uninitialised
    // bytes.
    for (auto& e : palette.entry) {
        e[0] = e[1] = e[2] = 0;
        e[3] = fourth;
    }
    const std::size_t n = std::min<std::size_t>(table.size(), 256);
    for (std::size_t i = 0; i < n; ++i) {
        palette.entry[i][0] = table[i].b;
        palette.entry[i][1] = table[i].g;
        palette.entry[i][2] = table[i].r;
    }
    return palette;
}

}  // namespace fv
