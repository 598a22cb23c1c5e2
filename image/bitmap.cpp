// Allocation and handover of page bitmaps: see bitmap.h.
#include "image/bitmap.h"

#include "common/checked.h"
#include "common/failure.h"

namespace fv {

std::size_t rowStride(std::int32_t width, int bpp) {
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
    bitmap.pixels = std::move(buffer);
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bpp = bpp;
    bitmap.stride = stride;
}

void assignImage(Bitmap& target, Bitmap&& image) {
    const Rgb fill = target.fillColor;
    const bool surface = target.hasSurface;
    target = std::move(image);
    target.fillColor = fill;
    target.hasSurface = surface;
}

Bitmap takeImage(Bitmap& source) {
    Bitmap image = std::move(source);
    source = Bitmap{};
    source.fillColor = image.fillColor;
    source.hasSurface = image.hasSurface;
    return image;
}

}  // namespace fv
