// Resizing with the fill colour and copying a rectangle with conversion, one new buffer built
// row by row: kept pixels, fill spans and converted runs (pixel_convert.h). See
// bitmap_geometry.h.
#include "image/bitmap_geometry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "image/pixel_convert.h"

namespace fv {
namespace {

// Copies the first n pixels of a row of the same format, whole bytes and then the bits of the
// last partial byte, with the bits after pixel n cleared.
void copyPrefix(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n, int bpp) {
    const std::size_t bits = static_cast<std::size_t>(n) * static_cast<std::size_t>(bpp);
    std::memcpy(dst, src, bits / 8);
    if (bits % 8 != 0)
        dst[bits / 8] = static_cast<std::uint8_t>(src[bits / 8] & (0xFF00u >> (bits % 8)));
}

// Zeroes the row from the byte that holds its last pixel's end to the end of the padding.
void clearTail(std::uint8_t* row, std::int32_t width, int bpp, std::size_t stride) {
    const std::size_t from = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) / 8;
    if (from < stride) std::memset(row + from, 0, stride - from);
}

// Where a copy of src's top-left w x h lands in dst at column dx, after clipping to both.
struct Placement {
    std::int32_t srcX = 0, dstX = 0, cols = 0, rows = 0;
};

Placement place(std::int32_t dx, const Bitmap& src, std::int32_t w, std::int32_t h,
                std::int32_t dstWidth, std::int32_t dstHeight) {
    const std::int64_t srcX = dx < 0 ? -static_cast<std::int64_t>(dx) : 0;
    const std::int64_t srcEnd = std::min<std::int64_t>(w, src.width);
    const std::int64_t dstX = static_cast<std::int64_t>(dx) + srcX;
    const std::int64_t cols = std::min<std::int64_t>(srcEnd - srcX, dstWidth - dstX);
    const std::int64_t rows = std::min<std::int64_t>({h, src.height, dstHeight});
    if (cols <= 0 || rows <= 0) return {};
    return {static_cast<std::int32_t>(srcX), static_cast<std::int32_t>(dstX),
            static_cast<std::int32_t>(cols), static_cast<std::int32_t>(rows)};
}

// The resize and copy behind the public primitives: `dst` becomes width x height with its old
// content at the top-left, the fill elsewhere, and then `src` (if any) placed at column dx.
void rebuild(Bitmap& dst, std::int32_t width, std::int32_t height, const Bitmap* src,
             std::int32_t dx, std::int32_t w, std::int32_t h) {
    if (width == dst.width && height == dst.height) {
        if (src) copyRect(dst, dx, *src, w, h);
        return;
    }
    Bitmap fresh;
    fresh.format = dst.format;
    allocatePixels(fresh, width, height, dst.format.bpp);
    fresh.fillColor = dst.fillColor;
    const FillRow fill(fresh);
    const Placement at = src ? place(dx, *src, w, h, width, height) : Placement{};
    std::optional<RowConverter> converter;
    if (at.cols > 0) converter.emplace(fresh, *src, at.cols);

    const std::int32_t keepW = std::min(dst.width, width);
    const std::int32_t keepH = std::min(dst.height, height);
    // Bottom row first, as the rows lie in memory.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        std::uint8_t* row = fresh.row(y);
        clearTail(row, width, dst.format.bpp, fresh.stride);
        std::int32_t from = 0;
        if (y < keepH && keepW > 0) {
            copyPrefix(row, dst.row(y), keepW, dst.format.bpp);
            from = keepW;
        }
        if (y < at.rows) {
            fill.fill(row, from, std::min(width, at.dstX));
            fill.fill(row, std::max(from, at.dstX + at.cols), width);
            converter->convert(src->row(y), at.srcX, row, at.dstX, at.cols);
        } else {
            fill.fill(row, from, width);
        }
    }
    dst.pixels = std::move(fresh.pixels);
    dst.width = width;
    dst.height = height;
    dst.stride = fresh.stride;
}

}  // namespace

void setWidth(Bitmap& bitmap, std::int32_t width) {
    rebuild(bitmap, width, bitmap.height, nullptr, 0, 0, 0);
}

void setHeight(Bitmap& bitmap, std::int32_t height) {
    rebuild(bitmap, bitmap.width, height, nullptr, 0, 0, 0);
}

void resizeAndCopy(Bitmap& dst, std::int32_t width, std::int32_t height, std::int32_t dx,
                   const Bitmap& src, std::int32_t w, std::int32_t h) {
    rebuild(dst, width, height, &src, dx, w, h);
}

void copyRect(Bitmap& dst, std::int32_t dx, const Bitmap& src, std::int32_t w, std::int32_t h) {
    const Placement at = place(dx, src, w, h, dst.width, dst.height);
    if (at.cols <= 0) return;
    RowConverter converter(dst, src, at.cols);
    for (std::int32_t y = at.rows - 1; y >= 0; --y)  // bottom row first, as rows lie in memory
        converter.convert(src.row(y), at.srcX, dst.row(y), at.dstX, at.cols);
}

namespace {

// A 0 x 0 bitmap of `like`'s pixel format and attributes, its drawing-surface state aside, that
// a rebuild fills with `colour` where it grows.
Bitmap emptyLike(const Bitmap& like, Rgb colour) {
    Bitmap empty;
    empty.format = like.format;
    allocatePixels(empty, 0, 0, like.format.bpp);
    empty.fillColor = colour;
    return empty;
}

}  // namespace

Bitmap blankLike(const Bitmap& like, Rgb colour) {
    Bitmap blank = emptyLike(like, colour);
    rebuild(blank, like.width, like.height, nullptr, 0, 0, 0);
    blank.fillColor = kWhite;
    return blank;
}

void shiftColumns(Bitmap& bitmap, std::int32_t dx) {
    if (dx == 0 || bitmap.width == 0 || bitmap.height == 0) return;
    // Built in one pass: the picture at its new place, the fill only where it left.
    Bitmap moved = emptyLike(bitmap, bitmap.fillColor);
    rebuild(moved, bitmap.width, bitmap.height, &bitmap, dx, bitmap.width, bitmap.height);
    bitmap.pixels = std::move(moved.pixels);
}

}  // namespace fv
