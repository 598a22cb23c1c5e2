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
#include "image/bitmap_ops.h"
#include "image/pixel_format.h"

namespace fv {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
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

void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Frames `size` data bytes that already sit at buffer + 8 (room for length and type before,
// CRC after) and hands the chunk to the sink in one call.
void emitFramed(const ByteSink& sink, std::uint8_t* buffer, const char* type, std::size_t size) {
    putBe32(buffer, static_cast<std::uint32_t>(size));
    std::memcpy(buffer + 4, type, 4);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), buffer + 4, static_cast<uInt>(size + 4));
    putBe32(buffer + kChunkHead + size, static_cast<std::uint32_t>(crc));
    sink(buffer, kChunkHead + size + kChunkTail);
}

void emitChunk(const ByteSink& sink, const char* type, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> buffer(kChunkHead + size + kChunkTail);
    if (size) std::memcpy(buffer.data() + kChunkHead, data, size);
    emitFramed(sink, buffer.data(), type, size);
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

// Feeds rows into deflate and sends the output on in IDAT chunks of kMaxIdatSize bytes.
class IdatWriter {
  public:
    IdatWriter(const ByteSink& sink, z_stream& stream) : sink_(sink), zs_(stream) {
        buffer_.reset(new (std::nothrow) std::uint8_t[kChunkHead + kMaxIdatSize + kChunkTail]);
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
        if (used > 0) emitFramed(sink_, buffer_.get(), "IDAT", used);
    }

  private:
    int run(int flush) {
        const int status = deflate(&zs_, flush);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            throw Failure(Reason::OutOfMemory, "deflate failed");
        if (zs_.avail_out == 0) {
            emitFramed(sink_, buffer_.get(), "IDAT", kMaxIdatSize);
            resetOutput();
        }
        return status;
    }
    void resetOutput() {
        zs_.next_out = buffer_.get() + kChunkHead;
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

void writeHeader(const Bitmap& spread, const ByteSink& sink, bool palette) {
    sink(kSignature, sizeof kSignature);
    std::uint8_t ihdr[13];
    putBe32(ihdr, static_cast<std::uint32_t>(spread.width));
    putBe32(ihdr + 4, static_cast<std::uint32_t>(spread.height));
    ihdr[8] = static_cast<std::uint8_t>(palette ? spread.bpp : 8);
    ihdr[9] = palette ? 3 : 2;
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    emitChunk(sink, "IHDR", ihdr, sizeof ihdr);

    if (palette) {
        // 2^bpp entries even when the table holds fewer; the missing ones are black.
        const std::size_t entries = std::size_t{1} << spread.bpp;
        std::uint8_t plte[256 * 3] = {};
        for (std::size_t i = 0; i < std::min(entries, spread.colorTable.size()); ++i) {
            plte[i * 3] = spread.colorTable[i].r;
            plte[i * 3 + 1] = spread.colorTable[i].g;
            plte[i * 3 + 2] = spread.colorTable[i].b;
        }
        emitChunk(sink, "PLTE", plte, entries * 3);
    }

    if (!spread.transparent) return;
    const Rgb& t = spread.transparentColor;
    if (!palette) {
        const std::uint8_t trns[6] = {0, t.r, 0, t.g, 0, t.b};
        emitChunk(sink, "tRNS", trns, sizeof trns);
        return;
    }
    // The first table entry of the transparent colour becomes fully transparent, every entry
    // before it opaque. A colour the table does not hold makes no entry transparent: no tRNS.
    const std::size_t entries = std::min(spread.colorTable.size(), std::size_t{1} << spread.bpp);
    for (std::size_t i = 0; i < entries; ++i) {
        if (spread.colorTable[i] != t) continue;
        std::uint8_t trns[256];
        std::memset(trns, 255, i);
        trns[i] = 0;
        emitChunk(sink, "tRNS", trns, i + 1);
        return;
    }
}

}  // namespace

void writePng(const Bitmap& spread, const ByteSink& sink) {
    if (spread.width <= 0 || spread.height <= 0)
        throw Failure(Reason::Unsupported, "cannot write an image without pixels as PNG");
    const bool palette = spread.bpp <= 8;
    if (spread.bpp != 1 && spread.bpp != 4 && spread.bpp != 8 && spread.bpp != 16 &&
        spread.bpp != 24 && spread.bpp != 32)
        throw Failure(Reason::Unsupported, "unsupported bits per pixel");

    const std::size_t width = static_cast<std::size_t>(spread.width);
    const std::size_t rowBytes =
        palette ? (checkedMul(width, spread.bpp) + 7) / 8 : checkedMul(width, 3);
    const std::size_t filteredSize = checkedAdd(rowBytes, 1);
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filteredSize]);
    if (!filtered) throw Failure(Reason::OutOfMemory, "out of memory");
    filtered[0] = kFilterSub;
    std::uint8_t* out = filtered.get() + 1;

    // Bits of a 1 or 4 bpp row's last byte that lie past its last pixel are written as zero.
    const std::size_t usedBits = width * static_cast<std::size_t>(spread.bpp) % 8;
    const std::uint8_t lastMask =
        usedBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF00 >> usedBits);

    enum class Rows { Indices, Bgr, Bgrx, Widened };
    const Rows rows = palette               ? Rows::Indices
                      : spread.bpp == 24    ? Rows::Bgr
                      : isPlainBgrx(spread) ? Rows::Bgrx
                                            : Rows::Widened;

    writeHeader(spread, sink, palette);
    thread_local Deflater deflater;
    IdatWriter idat(sink, deflater.start());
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
    emitChunk(sink, "IEND", nullptr, 0);
}

}  // namespace fv
