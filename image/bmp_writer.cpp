// BMP writer: the 40-byte info-header layout, or the 12-byte core-header layout for bitmaps
// read from core-header files. Rows go to the sink bottom to top straight from the bitmap's own
// memory; only alpha-marked bitmaps pass through a one-row buffer. No compression but bit fields.
#include "image/bmp_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/bmp_format.h"
#include "image/byte_order.h"
#include "image/pixel_format.h"

namespace fv {
namespace {

using namespace bmp;

// The 14-byte file header: "BM", file size, two reserved words, offset of the pixel data.
void putFileHeader(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t imageSize) {
    out.push_back('B');
    out.push_back('M');
    appendLe32(out, static_cast<std::uint32_t>(checkedAdd(offset, imageSize)));
    appendLe32(out, 0);
    appendLe32(out, static_cast<std::uint32_t>(offset));
}

// The fields both header layouts start with: header size, width and height (16 bits each in
// the core header, 32 in the others), one plane, the bit count.
void putHeaderStart(std::vector<std::uint8_t>& out, std::size_t headerSize, const Bitmap& spread) {
    const auto appendSide = headerSize == kCoreHeaderSize ? appendLe16 : appendLe32;
    appendLe32(out, static_cast<std::uint32_t>(headerSize));
    appendSide(out, static_cast<std::uint32_t>(spread.width));
    appendSide(out, static_cast<std::uint32_t>(spread.height));
    appendLe16(out, 1);
    appendLe16(out, static_cast<std::uint32_t>(spread.format.bpp));
}

// Headers, masks and colour table: everything before the pixel data.
std::vector<std::uint8_t> headerBytes(const Bitmap& spread, std::uint32_t imageSize) {
    std::vector<std::uint8_t> out;
    const bool indexed = spread.format.bpp <= 8;
    const std::size_t tableLimit = indexed ? std::size_t{1} << spread.format.bpp : kMaxTableEntries;
    const std::vector<Rgb>& table = indexed ? spread.format.colorTable : spread.format.ownPalette;

    if (spread.format.coreHeader) {
        if (spread.width > kMaxCoreSide || spread.height > kMaxCoreSide)
            throw Failure(Reason::TooLarge, "BMP: too large for a core header");
        const std::size_t entries = indexed ? tableLimit : 0;
        const std::size_t offset = kFileHeaderSize + kCoreHeaderSize + 3 * entries;
        putFileHeader(out, offset, imageSize);
        putHeaderStart(out, kCoreHeaderSize, spread);
        for (std::size_t i = 0; i < entries; ++i) {
            const Rgb c = i < table.size() ? table[i] : kBlack;
            out.insert(out.end(), {c.b, c.g, c.r});
        }
        return out;
    }

    const bool masks =
        spread.format.hasMasks && (spread.format.bpp == 16 || spread.format.bpp == 32);
    std::size_t entries = std::min(table.size(), tableLimit);
    // A palette bitmap always needs its table: "0 colours used" would make a reader take the
    // first pixel rows for a full table. An empty table (no reader makes one) becomes black.
    if (indexed && entries == 0) entries = tableLimit;
    const std::size_t offset =
        kFileHeaderSize + kInfoHeaderSize + (masks ? kMasksSize : 0) + 4 * entries;
    putFileHeader(out, offset, imageSize);
    putHeaderStart(out, kInfoHeaderSize, spread);
    appendLe32(out, masks ? kBitFields : kRgb);
    appendLe32(out, imageSize);
    appendLe32(out, static_cast<std::uint32_t>(spread.format.xPelsPerMeter));
    appendLe32(out, static_cast<std::uint32_t>(spread.format.yPelsPerMeter));
    appendLe32(out, static_cast<std::uint32_t>(entries));
    appendLe32(out, 0);
    if (masks) {
        // Zero masks are written as the defaults of a bitmap marked as laid out by masks.
        const BitMasks m = effectiveMasks(spread);
        appendLe32(out, m.red);
        appendLe32(out, m.green);
        appendLe32(out, m.blue);
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const Rgb c = i < table.size() ? table[i] : kBlack;
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    return out;
}

// unpremultiply[a][c] = c * 255 / a rounded half up, at most 255; 0 for a = 0.
std::vector<std::uint8_t> unpremultiplyTable() {
    std::vector<std::uint8_t> table(256 * 256, 0);
    for (unsigned a = 1; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            table[a * 256 + c] = static_cast<std::uint8_t>(std::min(255u, (c * 510 + a) / (2 * a)));
    return table;
}

// Whether the padding of every row already holds what the file gets there: zeros, and in a
// partly used last byte zero bits after the last pixel. Every row our readers and composition
// make is clean. The loads are independent of each other, so the processor overlaps their
// misses: one byte per row, a row apart, would otherwise each wait for memory.
bool paddingIsClean(const Bitmap& b, std::size_t wholeBytes, unsigned partialBits) {
    const std::size_t tailSize = b.stride - wholeBytes;
    const auto unused = static_cast<std::uint8_t>(0xFF >> partialBits);
    std::uint8_t dirty = 0;
    for (std::int32_t y = b.height - 1; y >= 0; --y) {  // as the rows lie in memory
        const std::uint8_t* tail = b.row(y) + wholeBytes;
        dirty |= static_cast<std::uint8_t>(tail[0] & unused);
        for (std::size_t i = 1; i < tailSize; ++i) dirty |= tail[i];
    }
    return dirty == 0;
}

}  // namespace

void writeBmp(const Bitmap& spread, const ByteSink& sink) {
    writeBmpWithRows(spread, sink, sink);
}

void writeBmpWithRows(const Bitmap& spread, const ByteSink& sink, const ByteSink& rows) {
    const int bpp = spread.format.bpp;
    if (!isBitDepth(bpp)) throw Failure(Reason::Unsupported, "BMP: unsupported bit count");
    const std::size_t stride = rowStride(spread.width, bpp);
    if (spread.height < 0 || (spread.height > 0 && stride != spread.stride))
        throw Failure(Reason::Corrupt, "BMP: bitmap layout");
    const std::size_t imageSize = checkedMul(stride, static_cast<std::size_t>(spread.height));
    if (imageSize > std::numeric_limits<std::uint32_t>::max() / 2)
        throw Failure(Reason::TooLarge, "BMP: image too large");

    const std::vector<std::uint8_t> header =
        headerBytes(spread, static_cast<std::uint32_t>(imageSize));
    sink(header.data(), header.size());

    // Padding after the last pixel of a row is written as zeros whatever the bitmap holds there,
    // so equal pictures give equal files.
    const std::size_t usedBits = static_cast<std::size_t>(spread.width) * bpp;
    const std::size_t wholeBytes = usedBits / 8;
    const unsigned partialBits = usedBits % 8;
    const std::size_t tailSize = stride - wholeBytes;
    std::array<std::uint8_t, 4> tail{};

    if (spread.format.alpha && bpp == 32) {
        const std::vector<std::uint8_t> divide = unpremultiplyTable();
        std::vector<std::uint8_t> row(stride);
        for (std::int32_t y = spread.height - 1; y >= 0; --y) {
            const std::uint8_t* in = spread.row(y);
            std::uint8_t* out = row.data();
            for (std::int32_t x = 0; x < spread.width; ++x, in += 4, out += 4) {
                const std::uint8_t* d = &divide[in[3] * 256];
                out[0] = d[in[0]];
                out[1] = d[in[1]];
                out[2] = d[in[2]];
                out[3] = in[3];
            }
            sink(row.data(), row.size());
        }
        return;
    }
    // Clean rows go whole: they follow each other in memory as in the file, so the sink can
    // write them as one run.
    const bool whole = tailSize == 0 || paddingIsClean(spread, wholeBytes, partialBits);
    for (std::int32_t y = spread.height - 1; y >= 0; --y) {
        const std::uint8_t* in = spread.row(y);
        if (whole) {
            rows(in, stride);
            continue;
        }
        if (wholeBytes > 0) rows(in, wholeBytes);
        tail[0] =
            partialBits ? static_cast<std::uint8_t>(in[wholeBytes] & (0xFF00 >> partialBits)) : 0;
        sink(tail.data(), tailSize);
    }
}

}  // namespace fv
