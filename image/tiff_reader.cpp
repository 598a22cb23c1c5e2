// TIFF reader: the directory checked as a page (tiff_file.cpp), then every strip or tile
// decoded by libtiff in turn into the rows of the page, each row converted from the file's
// samples to the page's pixels; a turned page is turned last, pixel by pixel.
#include "image/tiff_reader.h"

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/failure.h"
#include "image/pixel_kernels.h"
#include "image/tiff_file.h"

namespace fv {
namespace {

using pixel::overBlack;
using tiff::Image;
using tiff::Kind;

// Rows of a striped image decoded between two questions to the run's stop; a tile is asked
// for on its own.
constexpr std::uint32_t kRowsPerStopCheck = 64;

// Converts `count` pixels of a decoded block's row to a page row from its pixel `x0` on; x0 is
// a whole byte of the page row (tiles are multiples of 16 pixels wide). The byte holding the
// row's last pixels may be written whole: the padding is cleaned afterwards.
using ConvertRow = void (*)(const Image& im, const std::uint8_t* src, std::uint8_t* dst,
                            std::uint32_t count);

template <int Bits>
inline unsigned sample(const std::uint8_t* src, std::size_t i) {
    if constexpr (Bits == 16) {
        std::uint16_t v;  // libtiff gives 16-bit samples in the machine's byte order
        std::memcpy(&v, src + 2 * i, 2);
        return v >> 8;
    } else {
        return src[i];
    }
}

void bytesRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const std::size_t bytes = (std::size_t{count} * im.pageBpp + 7) / 8;
    if (!im.whiteIsZero || im.kind == Kind::Palette) {
        std::memcpy(dst, src, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
}

// 2-bit samples to 4-bit page pixels: grey v as the grey table's entry 5v, a palette index as
// it is.
void twoBitRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const bool grey = im.kind == Kind::Grey;
    for (std::uint32_t x = 0; x < count; x += 2) {
        unsigned pair = 0;
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::uint32_t i = x + k;
            unsigned v = i < count ? (src[i / 4] >> (6 - 2 * (i % 4))) & 3 : 0;
            if (grey) v = (im.whiteIsZero ? 3 - v : v) * 5;
            pair |= v << (4 - 4 * k);
        }
        dst[x / 2] = static_cast<std::uint8_t>(pair);
    }
}

template <int Bits>
void greyRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const unsigned flip = im.whiteIsZero ? 255 : 0;
    for (std::uint32_t x = 0; x < count; ++x)
        dst[x] = static_cast<std::uint8_t>(sample<Bits>(src, x) ^ flip);
}

template <int Bits>
void greyAlphaRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst,
                  std::uint32_t count) {
    const unsigned flip = im.whiteIsZero ? 255 : 0;
    const auto n = static_cast<std::size_t>(im.samples);
    for (std::uint32_t x = 0; x < count; ++x, dst += 4) {
        const unsigned g = sample<Bits>(src, x * n) ^ flip;
        const unsigned a = sample<Bits>(src, x * n + im.alphaSample);
        const std::uint8_t v = im.associatedAlpha ? static_cast<std::uint8_t>(g) : overBlack(g, a);
        dst[0] = dst[1] = dst[2] = v;
        dst[3] = static_cast<std::uint8_t>(a);
    }
}

template <int Bits>
void rgbRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const auto n = static_cast<std::size_t>(im.samples);
    for (std::uint32_t x = 0; x < count; ++x, dst += 3) {
        const std::size_t i = x * n;
        dst[0] = static_cast<std::uint8_t>(sample<Bits>(src, i + 2));
        dst[1] = static_cast<std::uint8_t>(sample<Bits>(src, i + 1));
        dst[2] = static_cast<std::uint8_t>(sample<Bits>(src, i));
    }
}

template <int Bits>
void rgbAlphaRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const auto n = static_cast<std::size_t>(im.samples);
    for (std::uint32_t x = 0; x < count; ++x, dst += 4) {
        const std::size_t i = x * n;
        const unsigned a = sample<Bits>(src, i + im.alphaSample);
        const unsigned r = sample<Bits>(src, i), g = sample<Bits>(src, i + 1),
                       b = sample<Bits>(src, i + 2);
        if (im.associatedAlpha) {
            dst[0] = static_cast<std::uint8_t>(b);
            dst[1] = static_cast<std::uint8_t>(g);
            dst[2] = static_cast<std::uint8_t>(r);
        } else {
            dst[0] = overBlack(b, a);
            dst[1] = overBlack(g, a);
            dst[2] = overBlack(r, a);
        }
        dst[3] = static_cast<std::uint8_t>(a);
    }
}

// Ink amounts (0: none) as a CMYK JPEG's inverted samples are converted: each colour is the
// paper left by its ink times the paper left by black.
void cmykRow(const Image& im, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    const auto n = static_cast<std::size_t>(im.samples);
    for (std::uint32_t x = 0; x < count; ++x, src += n, dst += 4)
        pixel::paperToBgrx(255u - src[0], 255u - src[1], 255u - src[2], 255u - src[3], dst);
}

ConvertRow converterFor(const Image& im) {
    const bool wide = im.bits == 16;
    switch (im.kind) {
        case Kind::Bilevel:
            return bytesRow;
        case Kind::Grey:
            if (im.bits == 2) return twoBitRow;
            if (im.bits == 4) return bytesRow;
            return wide ? greyRow<16> : greyRow<8>;
        case Kind::Palette:
            return im.bits == 2 ? twoBitRow : bytesRow;
        case Kind::GreyAlpha:
            return wide ? greyAlphaRow<16> : greyAlphaRow<8>;
        case Kind::Rgb:
            return wide ? rgbRow<16> : rgbRow<8>;
        case Kind::RgbAlpha:
            return wide ? rgbAlphaRow<16> : rgbAlphaRow<8>;
        case Kind::Cmyk:
            return cmykRow;
    }
    return bytesRow;
}

std::vector<Rgb> greyTable(int count) {
    std::vector<Rgb> table(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
        table[static_cast<std::size_t>(i)] = {v, v, v};
    }
    return table;
}

// The colour map's 16-bit entries by their high byte, or, where no entry is above 255 (a map
// written with 8-bit values, as some writers do), as they are.
std::vector<Rgb> paletteOf(tiff::File& file, int bits) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(file.get(), TIFFTAG_COLORMAP, &r, &g, &b) != 1 || r == nullptr)
        file.fail(Reason::Corrupt, "palette image without a colour map");
    const std::size_t n = std::size_t{1} << bits;
    bool eightBit = true;
    for (std::size_t i = 0; i < n; ++i)
        eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
    const int shift = eightBit ? 0 : 8;
    std::vector<Rgb> table(n);
    for (std::size_t i = 0; i < n; ++i)
        table[i] = {static_cast<std::uint8_t>(r[i] >> shift),
                    static_cast<std::uint8_t>(g[i] >> shift),
                    static_cast<std::uint8_t>(b[i] >> shift)};
    return table;
}

void setFormat(tiff::File& file, const Image& im, Bitmap& page) {
    switch (im.kind) {
        case Kind::Bilevel:
            page.format.colorTable = {kBlack, kWhite};
            break;
        case Kind::Grey:
            page.format.colorTable = greyTable(im.pageBpp == 4 ? 16 : 256);
            break;
        case Kind::Palette:
            page.format.colorTable = paletteOf(file, im.bits);
            break;
        default:
            break;
    }
    page.format.alpha = im.kind == Kind::GreyAlpha || im.kind == Kind::RgbAlpha;
}

// Zeroes every row's bits after its last pixel, so that the page's bytes depend on its pixels
// alone.
void cleanPadding(Bitmap& page) {
    for (std::int32_t y = 0; y < page.height; ++y)
        pixel::clearPadding(page.row(y), page.width, page.format.bpp, page.stride);
}

// Where shown pixel (X, Y) is stored: x = x0 + X * xX + Y * xY, y = y0 + X * yX + Y * yY.
struct StoredAt {
    std::int32_t x0, xX, xY;
    std::int32_t y0, yX, yY;
};

// The orientation tag's eight ways a stored image of w x h is shown, as where each shown pixel
// comes from: 2 to 4 mirror it, 5 to 8 also swap its rows and columns.
StoredAt storedAt(int orientation, std::int32_t w, std::int32_t h) {
    switch (orientation) {
        case 2:
            return {w - 1, -1, 0, 0, 0, 1};
        case 3:
            return {w - 1, -1, 0, h - 1, 0, -1};
        case 4:
            return {0, 1, 0, h - 1, 0, -1};
        case 5:
            return {0, 0, 1, 0, 1, 0};
        case 6:
            return {0, 0, 1, h - 1, -1, 0};
        case 7:
            return {w - 1, 0, -1, h - 1, -1, 0};
        case 8:
            return {w - 1, 0, -1, 0, 1, 0};
        default:
            return {0, 1, 0, 0, 0, 1};
    }
}

// The stored page as a viewer shows it.
Bitmap turned(const Bitmap& stored, int orientation, const StopQuery& stop) {
    Bitmap page;
    page.format = stored.format;
    if (orientation >= 5)
        allocatePixels(page, stored.height, stored.width, stored.format.bpp);
    else
        allocatePixels(page, stored.width, stored.height, stored.format.bpp);
    std::memset(page.pixels.get(), 0, page.byteSize());
    const StoredAt at = storedAt(orientation, stored.width, stored.height);
    // The pixel's depth chosen once: an index below 8 bits, or 1 to 4 whole bytes.
    const auto turnRows = [&](auto copyPixel) {
        for (std::int32_t Y = 0; Y < page.height; ++Y) {
            if (Y % 256 == 0) throwIfStopped(stop, "TIFF");
            std::uint8_t* dst = page.row(Y);
            std::int32_t x = at.x0 + Y * at.xY, y = at.y0 + Y * at.yY;
            for (std::int32_t X = 0; X < page.width; ++X, x += at.xX, y += at.yX)
                copyPixel(dst, X, stored.row(y), x);
        }
    };
    if (stored.format.bpp < 8) {
        pixel::withIndexDepth(stored.format.bpp, [&](auto bpp) {
            constexpr int kBpp = decltype(bpp)::value;
            turnRows(
                [](std::uint8_t* dst, std::int32_t X, const std::uint8_t* src, std::int32_t x) {
                    pixel::putIndex<kBpp>(dst, X, pixel::getIndex<kBpp>(src, x));
                });
        });
    } else {
        const auto bytes = static_cast<std::size_t>(stored.format.bpp / 8);
        turnRows(
            [bytes](std::uint8_t* dst, std::int32_t X, const std::uint8_t* src, std::int32_t x) {
                std::memcpy(dst + static_cast<std::size_t>(X) * bytes,
                            src + static_cast<std::size_t>(x) * bytes, bytes);
            });
    }
    return page;
}

}  // namespace

Bitmap readTiff(std::span<const std::uint8_t> bytes, const TiffReadOptions& options) {
    tiff::File file(bytes, options.maxPixelBytes, tiff::Bytes::WholeFile);
    const Image im = file.image(options.maxPixelBytes);
    TIFF* t = file.get();

    Bitmap page;
    allocatePixels(page, static_cast<std::int32_t>(im.width), static_cast<std::int32_t>(im.height),
                   im.pageBpp);
    setFormat(file, im, page);
    std::vector<std::uint8_t> block;
    try {
        block.resize(im.blockBytes);
    } catch (const std::bad_alloc&) {
        throw Failure(Reason::OutOfMemory, "TIFF: out of memory");
    }

    const ConvertRow convert = converterFor(im);
    const std::size_t blockRowBytes =
        (static_cast<std::size_t>(im.blockWidth) * im.samples * im.bits + 7) / 8;
    const std::uint32_t across = (im.width + im.blockWidth - 1) / im.blockWidth;
    const std::uint32_t down = (im.height + im.blockHeight - 1) / im.blockHeight;
    for (std::uint32_t by = 0; by < down; ++by) {
        for (std::uint32_t bx = 0; bx < across; ++bx) {
            const std::uint32_t x0 = bx * im.blockWidth, y0 = by * im.blockHeight;
            if (im.tiled || y0 % kRowsPerStopCheck == 0) throwIfStopped(options.stop, "TIFF");
            const std::uint32_t number = im.tiled ? TIFFComputeTile(t, x0, y0, 0, 0) : y0;
            file.decodeBlock(number, block.data(), block.size());
            const std::uint32_t columns = std::min(im.blockWidth, im.width - x0);
            const std::uint32_t rows = std::min(im.blockHeight, im.height - y0);
            const std::size_t dstOffset = static_cast<std::size_t>(x0) * im.pageBpp / 8;
            for (std::uint32_t r = 0; r < rows; ++r)
                convert(im, block.data() + r * blockRowBytes,
                        page.row(static_cast<std::int32_t>(y0 + r)) + dstOffset, columns);
        }
    }
    block = {};
    cleanPadding(page);
    if (im.turned()) page = turned(page, im.orientation, options.stop);
    return page;
}

PageHeader readTiffHeader(std::span<const std::uint8_t> bytes) {
    tiff::File file(bytes, kMaxPixelBytes, tiff::Bytes::Start);
    const Image im = file.image(kMaxPixelBytes);
    return {static_cast<std::int32_t>(im.shownWidth()), static_cast<std::int32_t>(im.shownHeight()),
            im.pageBpp, im.decodeBytes};
}

std::optional<int> tiffStoredDpi(std::span<const std::uint8_t> bytes) {
    try {
        tiff::File file(bytes, kMaxPixelBytes, tiff::Bytes::WholeFile);
        float x = 0;
        if (TIFFGetField(file.get(), TIFFTAG_XRESOLUTION, &x) != 1) return std::nullopt;
        std::uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(file.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        double dpi = x;
        if (unit == RESUNIT_CENTIMETER)
            dpi *= 2.54;
        else if (unit != RESUNIT_INCH)
            return std::nullopt;
        if (!std::isfinite(dpi) || dpi < 0.5 || dpi >= std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(std::lround(dpi));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace fv
