// Resizing with the fill colour and copying a rectangle with conversion into the destination's
// pixel format, one row at a time through small per-format kernels chosen outside the pixel
// loops. No scaling, no blending, no dithering: a converted pixel is the nearest one the
// destination can hold.
#include "image/bitmap_ops.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/byte_order.h"
#include "image/pixel_format.h"

namespace fv {
namespace {

// Pixels pass between formats as 4 bytes each, blue, green, red, fourth byte: the layout of a
// plain 32 bpp row, so that format converts to and from it by memcpy.
constexpr int kWork = 4;

enum class Kind { Indexed, Masked16, Bgr24, Bgra32, Masked32 };

Kind kindOf(const Bitmap& b) {
    switch (b.bpp) {
        case 1:
        case 4:
        case 8:
            return Kind::Indexed;
        case 16:
            return Kind::Masked16;
        case 24:
            return Kind::Bgr24;
        case 32:
            return isPlainBgrx(b) ? Kind::Bgra32 : Kind::Masked32;
        default:
            throw Failure(Reason::Unsupported, "unsupported bits per pixel");
    }
}

// Repeats the high bits of a `bits`-wide value down to 8 bits: 5 bits give (v << 3) | (v >> 2).
std::uint8_t widenBits(std::uint32_t v, int bits) {
    std::uint32_t out = 0;
    for (int pos = 8 - bits; pos > -bits; pos -= bits) out |= pos >= 0 ? v << pos : v >> -pos;
    return static_cast<std::uint8_t>(out);
}

// One colour channel of a pixel word laid out by masks, as two 256-entry tables.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int down = 0;                  // low bits dropped from a channel wider than 8 bits
    std::uint8_t widen[256] = {};  // channel value (at most 8 bits) -> 8-bit sample
    std::uint32_t pack[256] = {};  // 8-bit sample -> its bits in the word

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        const int bits = std::bit_width(m >> shift);
        down = bits > 8 ? bits - 8 : 0;
        const int kept = bits - down;
        for (std::uint32_t v = 0; v < 256; ++v) {
            widen[v] = widenBits(v & ((1u << kept) - 1), kept);
            pack[v] = ((v >> (8 - kept)) << down << shift) & m;
        }
    }
    std::uint8_t get(std::uint32_t word) const { return widen[((word & mask) >> shift) >> down]; }
};

struct Channels {
    Channel r, g, b;
    explicit Channels(const BitMasks& m) : r(m.red), g(m.green), b(m.blue) {}
};

// Nearest colour-table entry of a colour: least squared RGB distance, the first on ties.
class Nearest {
  public:
    Nearest(const Bitmap& b)
        : table_(b.colorTable.begin(),
                 b.colorTable.begin() +
                     std::min<std::size_t>(b.colorTable.size(), std::size_t{1} << b.bpp)) {}

    std::uint8_t find(int r, int g, int bl) const {
        int best = 0;
        int bestDistance = 1 << 30;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const int dr = r - table_[i].r, dg = g - table_[i].g, db = bl - table_[i].b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return static_cast<std::uint8_t>(best);
    }

    // Memoised find for truecolour pixels: one bit per 24-bit colour says whether its entry is
    // known, one byte holds it. 18 MiB at most, touched only where colours occur.
    void enableCache() {
        known_.reset(static_cast<std::uint64_t*>(std::calloc(kColours / 64, 8)));
        index_.reset(new (std::nothrow) std::uint8_t[kColours]);
        if (!known_ || !index_) throw Failure(Reason::OutOfMemory, "out of memory");
    }
    std::uint8_t cached(const std::uint8_t* bgr) {
        const std::uint32_t key = bgr[0] | bgr[1] << 8 | bgr[2] << 16;
        std::uint64_t& word = known_[key >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (key & 63);
        if (!(word & bit)) {
            index_[key] = find(bgr[2], bgr[1], bgr[0]);
            word |= bit;
        }
        return index_[key];
    }

  private:
    static constexpr std::size_t kColours = std::size_t{1} << 24;
    struct FreeDeleter {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    std::vector<Rgb> table_;
    std::unique_ptr<std::uint64_t[], FreeDeleter> known_;
    std::unique_ptr<std::uint8_t[]> index_;
};

template <int Bpp>
inline unsigned getIndex(const std::uint8_t* row, std::int32_t x) {
    if constexpr (Bpp == 8) {
        return row[x];
    } else {
        constexpr int kPerByte = 8 / Bpp;
        const int shift = (kPerByte - 1 - x % kPerByte) * Bpp;
        return (row[x / kPerByte] >> shift) & ((1u << Bpp) - 1);
    }
}

template <int Bpp>
inline void putIndex(std::uint8_t* row, std::int32_t x, unsigned v) {
    if constexpr (Bpp == 8) {
        row[x] = static_cast<std::uint8_t>(v);
    } else {
        constexpr int kPerByte = 8 / Bpp;
        const int shift = (kPerByte - 1 - x % kPerByte) * Bpp;
        std::uint8_t& byte = row[x / kPerByte];
        byte = static_cast<std::uint8_t>((byte & ~(((1u << Bpp) - 1) << shift)) | (v << shift));
    }
}

// Source pixels to the working layout.
struct Decoder {
    Kind kind;
    int bpp;
    bool keepFourth;  // 32 bpp: pass the fourth byte on, else it becomes 255
    PaletteBgrx palette;
    Channels channels;

    Decoder(const Bitmap& b, bool keep)
        : kind(kindOf(b)),
          bpp(b.bpp),
          keepFourth(keep),
          palette(paletteBgrx(b.colorTable, 255)),
          channels(effectiveMasks(b)) {}

    template <int Bpp>
    void indexed(const std::uint8_t* row, std::int32_t x0, std::int32_t n,
                 std::uint8_t* out) const {
        for (std::int32_t i = 0; i < n; ++i)
            std::memcpy(out + i * kWork, palette.entry[getIndex<Bpp>(row, x0 + i)], kWork);
    }

    void run(const std::uint8_t* row, std::int32_t x0, std::int32_t n, std::uint8_t* out) const {
        switch (kind) {
            case Kind::Indexed:
                if (bpp == 1) indexed<1>(row, x0, n, out);
                if (bpp == 4) indexed<4>(row, x0, n, out);
                if (bpp == 8) indexed<8>(row, x0, n, out);
                return;
            case Kind::Masked16:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint8_t* p = row + (x0 + i) * 2;
                    masked(le16(p), out + i * kWork, 255);
                }
                return;
            case Kind::Bgr24:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint8_t* p = row + (x0 + i) * 3;
                    std::uint8_t* o = out + i * kWork;
                    o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
                }
                return;
            case Kind::Bgra32:
                std::memcpy(out, row + x0 * 4, static_cast<std::size_t>(n) * 4);
                if (!keepFourth)
                    for (std::int32_t i = 0; i < n; ++i) out[i * kWork + 3] = 255;
                return;
            case Kind::Masked32:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint8_t* p = row + (x0 + i) * 4;
                    masked(le32(p), out + i * kWork, keepFourth ? p[3] : 255);
                }
                return;
        }
    }

    void masked(std::uint32_t word, std::uint8_t* o, std::uint8_t fourth) const {
        o[0] = channels.b.get(word);
        o[1] = channels.g.get(word);
        o[2] = channels.r.get(word);
        o[3] = fourth;
    }
};

// Working-layout pixels to the destination's format. A 32 bpp destination laid out by masks of
// its own gets only the bits of its masks.
struct Encoder {
    Kind kind;
    int bpp;
    Channels channels;
    Nearest nearest;

    explicit Encoder(const Bitmap& b)
        : kind(kindOf(b)), bpp(b.bpp), channels(effectiveMasks(b)), nearest(b) {}

    std::uint32_t word(const std::uint8_t* p) const {
        return channels.r.pack[p[2]] | channels.g.pack[p[1]] | channels.b.pack[p[0]];
    }

    template <int Bpp>
    void indexed(const std::uint8_t* in, std::int32_t n, std::uint8_t* row, std::int32_t x0) {
        for (std::int32_t i = 0; i < n; ++i)
            putIndex<Bpp>(row, x0 + i, nearest.cached(in + i * kWork));
    }

    void run(const std::uint8_t* in, std::int32_t n, std::uint8_t* row, std::int32_t x0) {
        switch (kind) {
            case Kind::Indexed:
                if (bpp == 1) indexed<1>(in, n, row, x0);
                if (bpp == 4) indexed<4>(in, n, row, x0);
                if (bpp == 8) indexed<8>(in, n, row, x0);
                return;
            case Kind::Masked16:
                for (std::int32_t i = 0; i < n; ++i)
                    storeLe16(row + (x0 + i) * 2, word(in + i * kWork));
                return;
            case Kind::Bgr24:
                for (std::int32_t i = 0; i < n; ++i)
                    std::memcpy(row + (x0 + i) * 3, in + i * kWork, 3);
                return;
            case Kind::Bgra32:
                std::memcpy(row + x0 * 4, in, static_cast<std::size_t>(n) * 4);
                return;
            case Kind::Masked32:
                for (std::int32_t i = 0; i < n; ++i)
                    storeLe32(row + (x0 + i) * 4, word(in + i * kWork));
                return;
        }
    }
};

bool sameFormat(const Bitmap& a, const Bitmap& b) {
    if (a.bpp != b.bpp) return false;
    if (a.bpp <= 8) return a.colorTable == b.colorTable;
    if (a.bpp == 16 || a.bpp == 32) return effectiveMasks(a) == effectiveMasks(b);
    return true;
}

template <int S, int D>
void mapIndices(const std::uint8_t* src, std::int32_t sx, std::uint8_t* dst, std::int32_t dx,
                std::int32_t n, const std::uint8_t* map) {
    for (std::int32_t i = 0; i < n; ++i) putIndex<D>(dst, dx + i, map[getIndex<S>(src, sx + i)]);
}

using MapFn = void (*)(const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t, std::int32_t,
                       const std::uint8_t*);

template <int S>
MapFn mapFor(int dstBpp) {
    return dstBpp == 1 ? mapIndices<S, 1> : dstBpp == 4 ? mapIndices<S, 4> : mapIndices<S, 8>;
}

// Converts runs of pixels of one source bitmap into rows of a destination format. The way is
// chosen once: bytes as they are, an index map between two colour tables, or through the
// working layout.
class RowCopier {
  public:
    RowCopier(const Bitmap& dst, const Bitmap& src, std::int32_t maxRun)
        : decoder_(src, src.alpha || !dst.alpha || dst.bpp != 32), encoder_(dst) {
        const bool same = sameFormat(dst, src);
        if (same && dst.bpp >= 8 && decoder_.keepFourth) {
            path_ = Path::Bytes;
            bytesPerPixel_ = dst.bpp / 8;
        } else if (dst.bpp <= 8 && src.bpp <= 8) {
            path_ = Path::IndexMap;
            for (int i = 0; i < 256; ++i) {
                const std::uint8_t* c = decoder_.palette.entry[i];
                map_[i] =
                    same ? static_cast<std::uint8_t>(i) : encoder_.nearest.find(c[2], c[1], c[0]);
            }
            map_fn_ = src.bpp == 1   ? mapFor<1>(dst.bpp)
                      : src.bpp == 4 ? mapFor<4>(dst.bpp)
                                     : mapFor<8>(dst.bpp);
        } else {
            path_ = Path::Convert;
            if (dst.bpp <= 8) encoder_.nearest.enableCache();
            work_.reset(
                new (std::nothrow)
                    std::uint8_t[checkedMul(static_cast<std::size_t>(std::max(maxRun, 1)), kWork)]);
            if (!work_) throw Failure(Reason::OutOfMemory, "out of memory");
        }
    }

    void copy(const std::uint8_t* src, std::int32_t sx, std::uint8_t* dst, std::int32_t dx,
              std::int32_t n) {
        switch (path_) {
            case Path::Bytes:
                std::memcpy(dst + static_cast<std::size_t>(dx) * bytesPerPixel_,
                            src + static_cast<std::size_t>(sx) * bytesPerPixel_,
                            static_cast<std::size_t>(n) * bytesPerPixel_);
                return;
            case Path::IndexMap:
                map_fn_(src, sx, dst, dx, n, map_);
                return;
            case Path::Convert:
                decoder_.run(src, sx, n, work_.get());
                encoder_.run(work_.get(), n, dst, dx);
                return;
        }
    }

  private:
    enum class Path { Bytes, IndexMap, Convert };
    Decoder decoder_;
    Encoder encoder_;
    Path path_ = Path::Bytes;
    std::size_t bytesPerPixel_ = 0;
    std::uint8_t map_[256] = {};
    MapFn map_fn_ = nullptr;
    std::unique_ptr<std::uint8_t[]> work_;
};

// One full row of fill pixels in the bitmap's format, for spans to copy from.
class FillRow {
  public:
    explicit FillRow(const Bitmap& b) : bpp_(b.bpp) {
        std::uint8_t px[kWork] = {
            b.fillColor.b, b.fillColor.g, b.fillColor.r,
            static_cast<std::uint8_t>(b.bpp == 32 && b.alpha && b.fillColor == kBlack ? 0 : 255)};
        Encoder encoder(b);
        if (bpp_ <= 8) {
            index_ = encoder.nearest.find(px[2], px[1], px[0]);
            byte_ = 0;
            for (int i = 0; i < 8; i += bpp_)
                byte_ = static_cast<std::uint8_t>(byte_ << bpp_ | index_);
            return;
        }
        const std::size_t bytes = static_cast<std::size_t>(bpp_ / 8);
        row_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(b.stride, 1)]);
        if (!row_) throw Failure(Reason::OutOfMemory, "out of memory");
        encoder.run(px, 1, row_.get(), 0);
        for (std::size_t x = 1; x < static_cast<std::size_t>(b.width); ++x)
            std::memcpy(row_.get() + x * bytes, row_.get(), bytes);
    }

    // Sets pixels [x0, x1) of `row` to the fill.
    void fill(std::uint8_t* row, std::int32_t x0, std::int32_t x1) const {
        if (x1 <= x0) return;
        if (bpp_ > 8) {
            const std::size_t bytes = static_cast<std::size_t>(bpp_ / 8);
            std::memcpy(row + x0 * bytes, row_.get() + x0 * bytes, (x1 - x0) * bytes);
        } else if (bpp_ == 8) {
            std::memset(row + x0, byte_, static_cast<std::size_t>(x1 - x0));
        } else {
            const std::int32_t perByte = 8 / bpp_;
            std::int32_t x = x0;
            for (; x < x1 && x % perByte != 0; ++x) put(row, x);
            const std::int32_t whole = (x1 - x) / perByte;
            std::memset(row + x / perByte, byte_, static_cast<std::size_t>(whole));
            for (x += whole * perByte; x < x1; ++x) put(row, x);
        }
    }

  private:
    void put(std::uint8_t* row, std::int32_t x) const {
        if (bpp_ == 1)
            putIndex<1>(row, x, index_);
        else
            putIndex<4>(row, x, index_);
    }
    int bpp_;
    unsigned index_ = 0;
    std::uint8_t byte_ = 0;
    std::unique_ptr<std::uint8_t[]> row_;
};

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
    allocatePixels(fresh, width, height, dst.bpp);
    fresh.colorTable = dst.colorTable;
    fresh.hasMasks = dst.hasMasks;
    fresh.masks = dst.masks;
    fresh.alpha = dst.alpha;
    fresh.fillColor = dst.fillColor;
    const FillRow fill(fresh);
    const Placement at = src ? place(dx, *src, w, h, width, height) : Placement{};
    std::unique_ptr<RowCopier> copier;
    if (at.cols > 0) copier = std::make_unique<RowCopier>(fresh, *src, at.cols);

    const std::int32_t keepW = std::min(dst.width, width);
    const std::int32_t keepH = std::min(dst.height, height);
    // Bottom row first, as the rows lie in memory.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        std::uint8_t* row = fresh.row(y);
        clearTail(row, width, dst.bpp, fresh.stride);
        std::int32_t from = 0;
        if (y < keepH && keepW > 0) {
            copyPrefix(row, dst.row(y), keepW, dst.bpp);
            from = keepW;
        }
        if (y < at.rows) {
            fill.fill(row, from, std::min(width, at.dstX));
            fill.fill(row, std::max(from, at.dstX + at.cols), width);
            copier->copy(src->row(y), at.srcX, row, at.dstX, at.cols);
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
    RowCopier copier(dst, src, at.cols);
    for (std::int32_t y = at.rows - 1; y >= 0; --y)  // bottom row first, as rows lie in memory
        copier.copy(src.row(y), at.srcX, dst.row(y), at.dstX, at.cols);
}

namespace {

// A 0 x 0 bitmap of `like`'s pixel format and attributes, its drawing-surface state aside, that
// a rebuild fills with `colour` where it grows.
Bitmap emptyLike(const Bitmap& like, Rgb colour) {
    Bitmap empty;
    allocatePixels(empty, 0, 0, like.bpp);
    empty.colorTable = like.colorTable;
    empty.hasMasks = like.hasMasks;
    empty.masks = like.masks;
    empty.alpha = like.alpha;
    empty.transparent = like.transparent;
    empty.transparentColor = like.transparentColor;
    empty.coreHeader = like.coreHeader;
    empty.ownPalette = like.ownPalette;
    empty.xPelsPerMeter = like.xPelsPerMeter;
    empty.yPelsPerMeter = like.yPelsPerMeter;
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

Rgb pixelColor(const Bitmap& bitmap, std::int32_t x, std::int32_t y) {
    const Decoder decoder(bitmap, true);
    std::uint8_t px[kWork];
    decoder.run(bitmap.row(y), x, 1, px);
    return {px[2], px[1], px[0]};
}

void rowToRgb(const Bitmap& bitmap, std::int32_t y, std::uint8_t* rgbOut) {
    const std::uint8_t* row = bitmap.row(y);
    const std::int32_t n = bitmap.width;
    switch (kindOf(bitmap)) {
        case Kind::Bgr24:
            for (std::int32_t x = 0; x < n; ++x, row += 3, rgbOut += 3)
                rgbOut[0] = row[2], rgbOut[1] = row[1], rgbOut[2] = row[0];
            return;
        case Kind::Bgra32:
            for (std::int32_t x = 0; x < n; ++x, row += 4, rgbOut += 3)
                rgbOut[0] = row[2], rgbOut[1] = row[1], rgbOut[2] = row[0];
            return;
        default:
            break;
    }
    // The other formats go through the working layout a chunk of pixels at a time.
    constexpr std::int32_t kChunk = 256;
    const Decoder decoder(bitmap, true);
    std::uint8_t work[kChunk * kWork];
    for (std::int32_t x = 0; x < n; x += kChunk) {
        const std::int32_t count = std::min(kChunk, n - x);
        decoder.run(row, x, count, work);
        for (std::int32_t i = 0; i < count; ++i, rgbOut += 3)
            rgbOut[0] = work[i * kWork + 2], rgbOut[1] = work[i * kWork + 1],
            rgbOut[2] = work[i * kWork];
    }
}

}  // namespace fv
