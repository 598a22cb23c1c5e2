// Allocation and handover of page bitmaps: see bitmap.h.
#include "image/bitmap.h"

#include <string>

#include "common/checked.h"
#include "common/failure.h"

namespace fv {

// Adding 31 bits before the division rounds up to whole 32-bit words: 10 pixels at 24 bpp are 240
// bits, 271 / 32 gives 8 words, so 32 bytes.
std::size_t rowStride(std::int32_t width, int bpp) {
    // Checked before the cast, which would turn a negative width into a huge unsigned one.
    if (width < 0) throw Failure(Reason::TooLarge, "negative width");
    const std::size_t bits =
        checkedAdd(checkedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(bpp)), 31);
    return bits / 32 * 4;
}

void allocatePixels(Bitmap& bitmap, std::int32_t width, std::int32_t height, int bpp) {
    if (height < 0) throw Failure(Reason::TooLarge, "negative height");
    const std::size_t stride = rowStride(width, bpp);
    const std::size_t bytes = checkedMul(stride, static_cast<std::size_t>(height));
    if (bytes > kMaxPixelBytes) throw Failure(Reason::TooLarge, "image too large");
    platform::LargeBuffer buffer = platform::allocateLarge(bytes);
    if (!buffer) throw Failure(Reason::OutOfMemory, "out of memory");
    // The bitmap is first touched here, after the last throw, so a failed call leaves its old
    // pixels and size intact.
    bitmap.pixels = std::move(buffer);
    bitmap.width = width;
    bitmap.height = height;
    bitmap.format.bpp = bpp;
    bitmap.stride = stride;
}

void checkReadCost(const char* format, std::size_t bytes, std::size_t limit) {
    if (bytes <= limit) return;
    // The need rounded up and the limit down, so that the two never read the same.
    constexpr std::size_t kMegabyte = 1000 * 1000;
    // With a limit of 1000000 bytes, a need of 1000001 reads as 2 MB against 1 MB.
    const std::size_t need = bytes / kMegabyte + (bytes % kMegabyte != 0);
    throw Failure(Reason::TooLarge, std::string(format) + ": image too large: needs " +
                                        std::to_string(need) + " MB, the limit is " +
                                        std::to_string(limit / kMegabyte) + " MB");
}

void assignImage(Bitmap& target, Bitmap&& image) {
    // Saved first, because the move below overwrites the whole struct, these two fields included.
    const Rgb fill = target.fillColor;
    const bool surface = target.hasSurface;
    target = std::move(image);
    target.fillColor = fill;
    target.hasSurface = surface;
}

Bitmap takeImage(Bitmap& source) {
    Bitmap image = std::move(source);
    // A move leaves plain fields such as width and height as they were, so the reset keeps them
    // from describing a buffer that has gone.
    source = Bitmap{};
    source.fillColor = image.fillColor;
    source.hasSurface = image.hasSurface;
    return image;
}

}  // namespace fv
