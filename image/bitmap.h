// The page bitmap: one page or one spread in memory, with every attribute a page can bring
// from its file. Plain data; readers fill it, composition reshapes it, writers read it.
// It knows nothing of files, pages, names or runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/memory.h"

namespace fv {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// Red, green and blue bit masks of a 16 or 32 bpp bitmap laid out by masks.
struct BitMasks {
    std::uint32_t red = 0, green = 0, blue = 0;
    friend bool operator==(const BitMasks&, const BitMasks&) = default;
};

// How a bitmap's pixels are laid out and read, with the attributes a page brings from its file
// beside them: everything a blank page or a copy of the same kind takes over, as one value.
struct PixelFormat {
    int bpp = 24;

    std::vector<Rgb> colorTable;  // 1, 4 and 8 bpp: at most 2^bpp entries
    bool hasMasks = false;        // 16 and 32 bpp laid out by `masks`
    BitMasks masks;               // zero masks with hasMasks mean the defaults of the format
    bool alpha = false;           // 32 bpp: fourth byte is opacity, colours premultiplied
    bool transparent = false;     // one colour counts as transparent
    Rgb transparentColor;
    bool coreHeader = false;      // came from a BMP file with the 12-byte core header
    std::vector<Rgb> ownPalette;  // a palette carried by a bitmap of more than 8 bpp
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

// Pixel memory follows the device-independent bitmap layout, rows bottom-up: the bottom row
// comes first, as in a BMP file, so a BMP is read and written as one run of memory. Rows are
// reached through row(y), y = 0 being the top row, and never by stepping a pointer.
//   1 and 4 bpp: indices packed from the high-order bits of a byte;
//   8 bpp: one index per byte;
//   16 bpp: little-endian words, 5-5-5 (x-R-G-B) unless masks say otherwise;
//   24 bpp: blue, green, red;
//   32 bpp: blue, green, red, fourth byte (opacity when `alpha` is set, colours premultiplied).
// Each row starts at a multiple of 4 bytes: stride = ((width * bpp + 31) / 32) * 4.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format;  // format.bpp is the depth the pixel buffer was allocated at

    // State of the drawing surface, which outlives the images read into this bitmap.
    Rgb fillColor = kWhite;   // what a resize gives to added pixels
    bool hasSurface = false;  // something was drawn onto it

    std::size_t stride = 0;        // bytes per row
    platform::LargeBuffer pixels;  // stride * height bytes, uninitialised on allocation

    std::uint8_t* row(std::int32_t y) {
        return pixels.get() + static_cast<std::size_t>(height - 1 - y) * stride;
    }
    const std::uint8_t* row(std::int32_t y) const {
        return pixels.get() + static_cast<std::size_t>(height - 1 - y) * stride;
    }
    std::size_t byteSize() const { return stride * static_cast<std::size_t>(height); }
};

// Bytes per row of a bitmap `width` pixels wide at `bpp`, rounded up to 4 bytes. Checked.
std::size_t rowStride(std::int32_t width, int bpp);

// Gives `bitmap` a new, uninitialised pixel buffer of width x height at bpp and sets its size
// fields and format.bpp; nothing else changes. Throws Failure(TooLarge) beyond kMaxPixelBytes or
// for a negative size, and Failure(OutOfMemory) when the allocation fails.
void allocatePixels(Bitmap& bitmap, std::int32_t width, std::int32_t height, int bpp);

// Throws Failure(TooLarge, "<format>: image too large: needs N MB, the limit is M MB") when a read
// that holds `bytes` at its peak (the page and the decoder's whole-image buffers) would go
// beyond `limit`. Readers call it before they allocate anything of the image's size.
void checkReadCost(const char* format, std::size_t bytes, std::size_t limit);

// Hands a freshly read image over to `target`: size, format, attributes and pixels are
// replaced; the drawing-surface state (fill colour, hasSurface) of `target` stays.
void assignImage(Bitmap& target, Bitmap&& image);

// The other way: the image of `source` moved out whole, leaving `source` empty but with its
// drawing-surface state, so that what was drawn on it still holds for the next image.
Bitmap takeImage(Bitmap& source);

}  // namespace fv
