// PNG writer: palette PNG for 1/4/8 bpp, 8-bit RGB for 16/24/32 bpp, every row Sub-filtered,
// one level-7 zlib stream cut into IDAT chunks of 65535 bytes as it leaves deflate. Writes no
// grey or alpha colour types and no ancillary chunk but tRNS (docs/formats/png.md).
#include "image/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/byte_order.h"
#include "image/pixel_convert.h"
#include "image/pixel_format.h"
#include "image/png_format.h"

namespace fv {
namespace {

// Data bytes of every IDAT chunk but the last.
constexpr std::size_t kMaxIdatSize = 65535;
// zlib settings of the image data: level 7, a 32 KiB window, memory level 8, default strategy.
constexpr int kLevel = 7;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr std::uint8_t kFilterSub = 1;
// Chunk framing around the data: length and type before, CRC after.
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kChunkTail = 4;

// Hands one chunk to the sink in three calls (length and type, data, CRC), so that a chunk's
// data never needs copying into a framed buffer.
void emitChunk(const ByteSink& sink, const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[kChunkHead];
    storeBe32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0L, Z_NULL, 0), head + 4, 4);
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    std::uint8_t tail[kChunkTail];
    storeBe32(tail, static_cast<std::uint32_t>(crc));
    sink(head, sizeof head);
    if (size) sink(data, size);
    sink(tail, sizeof tail);
}

// One deflate stream per thread, kept between images: deflateReset is far cheaper than
// setting up the level-7 state anew for every spread.
class Deflater {
  public:
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }
    z_stream& start() {
        if (!ready_) {
            stream_ = z_stream{};
            if (deflateInit2(&stream_, kLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                             Z_DEFAULT_STRATEGY) != Z_OK)
                throw Failure(Reason::OutOfMemory, "cannot start deflate");
            ready_ = true;
        } else if (deflateReset(&stream_) != Z_OK) {
            throw Failure(Reason::OutOfMemory, "cannot reset deflate");
        }
        return stream_;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
};

// Feeds rows into deflate and sends the output on in pieces of kMaxIdatSize bytes, each the
// data of one IDAT chunk.
class PieceWriter {
  public:
    PieceWriter(const ByteSink& sink, z_stream& stream) : sink_(sink), zs_(stream) {
        buffer_.reset(new (std::nothrow) std::uint8_t[kMaxIdatSize]);
        if (!buffer_) throw Failure(Reason::OutOfMemory, "out of memory");
        resetOutput();
    }

    void feed(const std::uint8_t* data, std::size_t size) {
        zs_.next_in = const_cast<Bytef*>(data);
        zs_.avail_in = static_cast<uInt>(size);
        while (zs_.avail_in > 0) run(Z_NO_FLUSH);
    }

    void finish() {
        while (run(Z_FINISH) != Z_STREAM_END) {
        }
        const std::size_t used = kMaxIdatSize - zs_.avail_out;
        if (used > 0) sink_(buffer_.get(), used);
    }

  private:
    int run(int flush) {
        const int status = deflate(&zs_, flush);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            throw Failure(Reason::OutOfMemory, "deflate failed");
        if (zs_.avail_out == 0) {
            sink_(buffer_.get(), kMaxIdatSize);
            resetOutput();
        }
        return status;
    }
    void resetOutput() {
        zs_.next_out = buffer_.get();
        zs_.avail_out = static_cast<uInt>(kMaxIdatSize);
    }

    const ByteSink& sink_;
    z_stream& zs_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

// Filtered rows: out[0] is the filter byte, out[1..] the Sub-filtered samples, each kernel one
// pass from the bitmap's row.
void subRgbFrom(const std::uint8_t* src, std::int32_t width, std::uint8_t* out, int step) {
    // Blue, green, red in memory; red, green, blue in the file.
    std::uint8_t pr = 0, pg = 0, pb = 0;
    for (std::int32_t x = 0; x < width; ++x, src += step, out += 3) {
        const std::uint8_t r = src[2], g = src[1], b = src[0];
        out[0] = static_cast<std::uint8_t>(r - pr);
        out[1] = static_cast<std::uint8_t>(g - pg);
        out[2] = static_cast<std::uint8_t>(b - pb);
        pr = r, pg = g, pb = b;
    }
}

void subRgbInPlace(std::uint8_t* rgb, std::int32_t width) {
    for (std::int32_t i = width * 3 - 1; i >= 3; --i)
        rgb[i] = static_cast<std::uint8_t>(rgb[i] - rgb[i - 3]);
}

void subBytes(const std::uint8_t* src, std::size_t count, std::uint8_t lastMask,
              std::uint8_t* out) {
    out[0] = src[0];
    for (std::size_t i = 1; i < count; ++i) out[i] = static_cast<std::uint8_t>(src[i] - src[i - 1]);
    // Only the last byte can hold bits past the last pixel.
    const std::uint8_t last = static_cast<std::uint8_t>(src[count - 1] & lastMask);
    out[count - 1] = static_cast<std::uint8_t>(last - (count > 1 ? src[count - 2] : 0));
}

void writeHeader(const PngImageFormat& format, const ByteSink& sink) {
    sink(png::kSignature, sizeof png::kSignature);
    std::uint8_t ihdr[13];
    storeBe32(ihdr, static_cast<std::uint32_t>(format.width));
    storeBe32(ihdr + 4, static_cast<std::uint32_t>(format.height));
    ihdr[8] = static_cast<std::uint8_t>(format.bitDepth);
    ihdr[9] = format.palette ? 3 : 2;
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    emitChunk(sink, "IHDR", ihdr, sizeof ihdr);

    if (format.palette) {
        std::uint8_t plte[256 * 3];
        for (std::size_t i = 0; i < format.colors.size(); ++i) {
            plte[i * 3] = format.colors[i].r;
            plte[i * 3 + 1] = format.colors[i].g;
            plte[i * 3 + 2] = format.colors[i].b;
        }
        emitChunk(sink, "PLTE", plte, format.colors.size() * 3);
    }

    if (const auto& t = format.transparentColor) {
        const std::uint8_t trns[6] = {0, t->r, 0, t->g, 0, t->b};
        emitChunk(sink, "tRNS", trns, sizeof trns);
    } else if (const auto& i = format.transparentIndex) {
        // Every entry before the transparent one opaque.
        std::uint8_t trns[256];
        std::memset(trns, 255, static_cast<std::size_t>(*i));
        trns[*i] = 0;
        emitChunk(sink, "tRNS", trns, static_cast<std::size_t>(*i) + 1);
    }
}

}  // namespace

PngImageFormat pngImageFormat(const Bitmap& spread) {
    if (spread.width <= 0 || spread.height <= 0)
        throw Failure(Reason::Unsupported, "cannot write an image without pixels as PNG");
    if (spread.format.bpp != 1 && spread.format.bpp != 4 && spread.format.bpp != 8 &&
        spread.format.bpp != 16 && spread.format.bpp != 24 && spread.format.bpp != 32)
        throw Failure(Reason::Unsupported, "unsupported bits per pixel");
    PngImageFormat format;
    format.width = spread.width;
    format.height = spread.height;
    format.palette = spread.format.bpp <= 8;
    format.bitDepth = format.palette ? spread.format.bpp : 8;
    if (!format.palette) {
        if (spread.format.transparent) format.transparentColor = spread.format.transparentColor;
        return format;
    }
    // 2^bpp entries even when the table holds fewer; the missing ones are black.
    const std::size_t entries = std::size_t{1} << spread.format.bpp;
    const std::size_t kept = std::min(entries, spread.format.colorTable.size());
    format.colors.assign(spread.format.colorTable.begin(), spread.format.colorTable.begin() + kept);
    format.colors.resize(entries, kBlack);
    // The first table entry of the transparent colour becomes fully transparent. A colour the
    // table does not hold makes no entry transparent.
    if (spread.format.transparent) {
        const auto it =
            std::find(spread.format.colorTable.begin(), spread.format.colorTable.begin() + kept,
                      spread.format.transparentColor);
        if (it != spread.format.colorTable.begin() + kept)
            format.transparentIndex = static_cast<int>(it - spread.format.colorTable.begin());
    }
    return format;
}

PngImageFormat writePngImageData(const Bitmap& spread, const ByteSink& sink) {
    PngImageFormat format = pngImageFormat(spread);
    const bool palette = format.palette;

    const std::size_t width = static_cast<std::size_t>(spread.width);
    const std::size_t rowBytes =
        palette ? (checkedMul(width, spread.format.bpp) + 7) / 8 : checkedMul(width, 3);
    const std::size_t filteredSize = checkedAdd(rowBytes, 1);
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filteredSize]);
    if (!filtered) throw Failure(Reason::OutOfMemory, "out of memory");
    filtered[0] = kFilterSub;
    std::uint8_t* out = filtered.get() + 1;

    // Bits of a 1 or 4 bpp row's last byte that lie past its last pixel are written as zero.
    const std::size_t usedBits = width * static_cast<std::size_t>(spread.format.bpp) % 8;
    const std::uint8_t lastMask =
        usedBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF00 >> usedBits);

    enum class Rows { Indices, Bgr, Bgrx, Widened };
    const Rows rows = palette                   ? Rows::Indices
                      : spread.format.bpp == 24 ? Rows::Bgr
                      : isPlainBgrx(spread)     ? Rows::Bgrx
                                                : Rows::Widened;

    thread_local Deflater deflater;
    PieceWriter idat(sink, deflater.start());
    for (std::int32_t y = 0; y < spread.height; ++y) {
        const std::uint8_t* row = spread.row(y);
        switch (rows) {
            case Rows::Indices:
                subBytes(row, rowBytes, lastMask, out);
                break;
            case Rows::Bgr:
                subRgbFrom(row, spread.width, out, 3);
                break;
            case Rows::Bgrx:
                subRgbFrom(row, spread.width, out, 4);
                break;
            case Rows::Widened:
                rowToRgb(spread, y, out);
                subRgbInPlace(out, spread.width);
                break;
        }
        idat.feed(filtered.get(), filteredSize);
    }
    idat.finish();
    return format;
}

void writePng(const Bitmap& spread, const ByteSink& sink) {
    writeHeader(pngImageFormat(spread), sink);
    writePngImageData(spread, [&sink](const std::uint8_t* data, std::size_t size) {
        emitChunk(sink, "IDAT", data, size);
    });
    emitChunk(sink, "IEND", nullptr, 0);
}

}  // namespace fv
