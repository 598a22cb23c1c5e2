// BMP reader: core, info, V4/V5 and in-between info headers; uncompressed, bit-field, RLE8 and
// RLE4 pixel data. The pixel-data offset of the file header is never consulted: pixels follow
// the colour table. No JPEG/PNG inside BMP, no OS/2 Huffman or RLE24, no 2 or 64 bpp.
#include "image/bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"
#include "image/bmp_format.h"
#include "image/byte_order.h"
#include "image/pixel_format.h"

namespace fv {
namespace {

using namespace bmp;

// OS/2 2.x info headers may stop right after the bit count; shorter ones (but 12) are refused.
constexpr std::uint32_t kMinInfoHeaderSize = 16;

struct Header {
    bool core = false;
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: bottom-up
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    BitMasks masks;
};

[[noreturn]] void fail(Reason reason, const char* what) {
    throw Failure(reason, std::string("BMP: ") + what);
}

// Reads the core or info header at offset 14. Fields a short info header lacks stay 0.
Header readHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFileHeaderSize + 4) fail(Reason::Truncated, "file ends in its header");
    Header h;
    const std::uint8_t* p = bytes.data() + kFileHeaderSize;
    h.size = le32(p);
    if (h.size != kCoreHeaderSize && h.size < kMinInfoHeaderSize)
        fail(Reason::Corrupt, "bad info header size");
    if (h.size > bytes.size() - kFileHeaderSize) fail(Reason::Truncated, "file ends in its header");
    int planes = 0;
    if (h.size == kCoreHeaderSize) {
        h.core = true;
        h.width = le16(p + 4);
        h.height = le16(p + 6);
        planes = le16(p + 8);
        h.bpp = le16(p + 10);
    } else {
        h.width = static_cast<std::int32_t>(le32(p + 4));
        h.height = static_cast<std::int32_t>(le32(p + 8));
        planes = le16(p + 12);
        h.bpp = le16(p + 14);
        auto field = [&](std::uint32_t offset) {
            return h.size >= offset + 4 ? le32(p + offset) : 0;
        };
        h.compression = field(16);
        h.imageSize = field(20);
        h.xPelsPerMeter = static_cast<std::int32_t>(field(bmp::kXPelsOffset));
        h.yPelsPerMeter = static_cast<std::int32_t>(field(bmp::kYPelsOffset));
        h.colorsUsed = field(32);
        if (h.size >= kMasksInHeaderSize)
            h.masks = {le32(p + kMasksOffset), le32(p + kMasksOffset + 4),
                       le32(p + kMasksOffset + 8)};
    }
    if (planes != 1) fail(Reason::Corrupt, "planes is not 1");
    if (h.width < 0) fail(Reason::Corrupt, "negative width");
    // Only a zero-length file is an empty page; a header of zero width or height is damaged
    // (and a zero width would let a huge row count through the byte limit).
    if (h.width == 0 || h.height == 0) fail(Reason::Corrupt, "zero width or height");
    if (h.height == INT32_MIN) fail(Reason::Corrupt, "bad height");
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    return h;
}

void checkFormat(const Header& h) {
    switch (h.compression) {
        case kRgb:
            if (!isBitDepth(h.bpp)) fail(Reason::Unsupported, "unsupported bit count");
            return;
        case kRle8:
            if (h.bpp != 8) fail(Reason::Unsupported, "RLE8 needs 8 bits per pixel");
            break;
        case kRle4:
            if (h.bpp != 4) fail(Reason::Unsupported, "RLE4 needs 4 bits per pixel");
            break;
        case kBitFields:
            if (h.bpp != 16 && h.bpp != 32)
                fail(Reason::Unsupported, "bit fields need 16 or 32 bpp");
            return;
        default:
            fail(Reason::Unsupported, "unsupported compression");
    }
    // Compressed bitmaps are bottom-up by definition.
    if (h.topDown) fail(Reason::Unsupported, "top-down RLE bitmap");
}

void allocateChecked(Bitmap& bitmap, const Header& h, int bpp, const BmpReadOptions& options) {
    const std::size_t bytes =
        checkedMul(rowStride(h.width, bpp), static_cast<std::size_t>(h.height));
    checkReadCost("BMP", bytes, options.maxPixelBytes);
    allocatePixels(bitmap, h.width, h.height, bpp);
}

// Rows, or RLE codes, between two questions to the run's stop: a fraction of a millisecond of
// work at the largest sizes, and a question costs next to nothing beside it.
constexpr std::int32_t kRowsPerStopCheck = 64;
constexpr std::size_t kCodesPerStopCheck = 1 << 16;

// Rows as stored, file order bottom-up unless top-down; bytes missing at the end are zero.
void copyRows(Bitmap& bitmap, bool topDown, std::span<const std::uint8_t> data,
              const StopQuery& stop) {
    const std::size_t stride = bitmap.stride;
    const std::int32_t height = bitmap.height;
    std::size_t at = 0;
    for (std::int32_t i = 0; i < height; ++i) {
        if (i % kRowsPerStopCheck == 0) throwIfStopped(stop, "BMP");
        std::uint8_t* row = bitmap.row(topDown ? i : height - 1 - i);
        const std::size_t n = std::min(stride, data.size() - at);
        if (n > 0) std::memcpy(row, data.data() + at, n);
        if (n < stride) std::memset(row + n, 0, stride - n);
        at += n;
    }
}

// Expands RLE8 or RLE4 data into a 32 bpp bitmap already cleared to black. Runs, deltas and
// literal runs are clipped to the image; the expansion stops at the end of the bitmap, at the
// end of the data, at a literal run longer than the data, and when a delta leaves the image.
void expandRle(Bitmap& bitmap, std::span<const std::uint8_t> data, bool rle4,
               const PaletteBgrx& palette, const StopQuery& stop) {
    const std::int32_t width = bitmap.width;
    const std::int32_t height = bitmap.height;
    std::int32_t x = 0, y = 0;  // y counts from the bottom row
    std::size_t at = 0;
    auto put = [&](std::int32_t count, auto indexOf) {
        const std::int32_t n = std::min(count, width - x);
        std::uint8_t* out = bitmap.row(height - 1 - y) + static_cast<std::size_t>(x) * 4;
        for (std::int32_t k = 0; k < n; ++k) std::memcpy(out + 4 * k, palette.entry[indexOf(k)], 4);
        x = std::min(x + count, width);
    };
    for (std::size_t codes = 0; y < height && data.size() - at >= 2; ++codes) {
        if (codes % kCodesPerStopCheck == 0) throwIfStopped(stop, "BMP");
        const std::uint8_t count = data[at];
        const std::uint8_t code = data[at + 1];
        at += 2;
        if (count > 0) {
            if (rle4)
                put(count, [code](std::int32_t k) { return k & 1 ? code & 15 : code >> 4; });
            else
                put(count, [code](std::int32_t) { return code; });
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            if (data.size() - at < 2) return;
            x = std::min(x + data[at], width);
            y += data[at + 1];
            at += 2;
        } else {
            const std::size_t bytes = rle4 ? (code + 1u) / 2 : code;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (data.size() - at < bytes) return;
            const std::uint8_t* literal = data.data() + at;
            if (rle4)
                put(code, [literal](std::int32_t k) {
                    const std::uint8_t b = literal[k >> 1];
                    return k & 1 ? b & 15 : b >> 4;
                });
            else
                put(code, [literal](std::int32_t k) { return literal[k]; });
            at += std::min(padded, data.size() - at);
        }
    }
}

}  // namespace

PageHeader readBmpHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        fail(Reason::BadSignature, "not a BMP file");
    const Header h = readHeader(bytes);
    checkFormat(h);
    // Run-length encoded pages expand to 32 bpp.
    const int bpp = h.compression == kRle4 || h.compression == kRle8 ? 32 : h.bpp;
    return {h.width, h.height, bpp,
            checkedMul(rowStride(h.width, bpp), static_cast<std::size_t>(h.height))};
}

Bitmap readBmp(std::span<const std::uint8_t> bytes, const BmpReadOptions& options) {
    Bitmap bitmap;
    if (bytes.empty()) {
        allocatePixels(bitmap, 0, 0, bitmap.format.bpp);
        return bitmap;
    }
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        fail(Reason::BadSignature, "not a BMP file");
    const Header h = readHeader(bytes);
    checkFormat(h);

    std::size_t at = kFileHeaderSize + h.size;
    BitMasks masks = h.masks;
    if (h.compression == kBitFields && h.size < kMasksInHeaderSize) {
        if (bytes.size() - at < kMasksSize) fail(Reason::Truncated, "file ends in its masks");
        masks = {le32(&bytes[at]), le32(&bytes[at + 4]), le32(&bytes[at + 8])};
        at += kMasksSize;
    }

    std::uint32_t entries = h.colorsUsed;
    if (entries == 0 && h.bpp <= 8) entries = 1u << h.bpp;
    if (entries > kMaxTableEntries) fail(Reason::Corrupt, "colour table over 256 entries");
    const std::size_t entrySize = h.core ? 3 : 4;
    if ((bytes.size() - at) / entrySize < entries)
        fail(Reason::Truncated, "file ends in its colour table");
    std::vector<Rgb> table(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = &bytes[at + i * entrySize];
        table[i] = Rgb{e[2], e[1], e[0]};
    }
    at += entries * entrySize;
    const std::span<const std::uint8_t> rest = bytes.subspan(at);

    if (h.compression == kRle8 || h.compression == kRle4) {
        allocateChecked(bitmap, h, 32, options);
        std::memset(bitmap.pixels.get(), 0, bitmap.byteSize());
        // Pixels the stream never sets, and indices beyond the table, are black with a zero
        // fourth byte.
        const PaletteBgrx palette = paletteBgrx(table, 0);
        // An image size of 0 is allowed for uncompressed data only; for RLE it means "the rest".
        const std::size_t size =
            h.imageSize == 0 ? rest.size() : std::min<std::size_t>(h.imageSize, rest.size());
        expandRle(bitmap, rest.first(size), h.compression == kRle4, palette, options.stop);
        bitmap.format.ownPalette = std::move(table);
    } else {
        allocateChecked(bitmap, h, h.bpp, options);
        copyRows(bitmap, h.topDown, rest, options.stop);
        if (h.bpp <= 8) {
            table.resize(std::min<std::size_t>(table.size(), std::size_t{1} << h.bpp));
            bitmap.format.colorTable = std::move(table);
        } else {
            bitmap.format.ownPalette = std::move(table);
        }
        bitmap.format.hasMasks = h.compression == kBitFields;
        if (bitmap.format.hasMasks) bitmap.format.masks = masks;
    }
    bitmap.format.coreHeader = h.core;
    bitmap.format.xPelsPerMeter = h.xPelsPerMeter;
    bitmap.format.yPelsPerMeter = h.yPelsPerMeter;
    return bitmap;
}

}  // namespace fv
