// Pixel-format conversion through small per-format kernels chosen outside the pixel loops:
// pixels pass between formats as 4-byte pixels. See pixel_convert.h.
#include "image/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/byte_order.h"
#include "image/pixel_format.h"
#include "image/pixel_kernels.h"

namespace fv {
namespace {

using pixel::getIndex;
using pixel::putIndex;
using pixel::withIndexDepth;

// Pixels pass between formats as 4 bytes each, blue, green, red, fourth byte: the layout of a
// plain 32 bpp row, so that format converts to and from it by memcpy.
constexpr int kWork = 4;

// The kinds of row the kernels treat differently. Bits per pixel become a kind here, and an
// indexed depth a template argument in withIndexDepth, and nowhere else.
enum class Kind { Indexed, Masked16, Bgr24, Bgra32, Masked32 };

Kind kindOf(const Bitmap& b) {
    switch (b.format.bpp) {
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
        : table_(b.format.colorTable.begin(),
                 b.format.colorTable.begin() +
                     std::min<std::size_t>(b.format.colorTable.size(),
                                           std::size_t{1} << b.format.bpp)) {}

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

// Source pixels to the working layout.
struct Decoder {
    Kind kind;
    int bpp;
    bool keepFourth;  // 32 bpp: pass the fourth byte on, else it becomes 255
    PaletteBgrx palette;
    Channels channels;

    // Only the masked kinds need channel tables: a row decoder is cheap to make for the others.
    Decoder(const Bitmap& b, bool keep)
        : kind(kindOf(b)),
          bpp(b.format.bpp),
          keepFourth(keep),
          palette(paletteBgrx(b.format.colorTable, 255)),
          channels(kind == Kind::Masked16 || kind == Kind::Masked32 ? effectiveMasks(b)
                                                                    : BitMasks{}) {}

    template <int Bpp>
    void indexed(const std::uint8_t* row, std::int32_t x0, std::int32_t n,
                 std::uint8_t* out) const {
        for (std::int32_t i = 0; i < n; ++i)
            std::memcpy(out + i * kWork, palette.entry[getIndex<Bpp>(row, x0 + i)], kWork);
    }

    void run(const std::uint8_t* row, std::int32_t x0, std::int32_t n, std::uint8_t* out) const {
        switch (kind) {
            case Kind::Indexed:
                withIndexDepth(
                    bpp, [&](auto depth) { indexed<decltype(depth)::value>(row, x0, n, out); });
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
        : kind(kindOf(b)), bpp(b.format.bpp), channels(effectiveMasks(b)), nearest(b) {}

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
                withIndexDepth(
                    bpp, [&](auto depth) { indexed<decltype(depth)::value>(in, n, row, x0); });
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
    if (a.format.bpp != b.format.bpp) return false;
    if (a.format.bpp <= 8) return a.format.colorTable == b.format.colorTable;
    if (a.format.bpp == 16 || a.format.bpp == 32) return effectiveMasks(a) == effectiveMasks(b);
    return true;
}

template <int S, int D>
void mapIndices(const std::uint8_t* src, std::int32_t sx, std::uint8_t* dst, std::int32_t dx,
                std::int32_t n, const std::uint8_t* map) {
    for (std::int32_t i = 0; i < n; ++i) putIndex<D>(dst, dx + i, map[getIndex<S>(src, sx + i)]);
}

using MapFn = void (*)(const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t, std::int32_t,
                       const std::uint8_t*);

}  // namespace

struct RowConverter::State {
    enum class Path { Bytes, IndexMap, Convert };

    State(const Bitmap& dst, const Bitmap& src)
        : decoder(src, src.format.alpha || !dst.format.alpha || dst.format.bpp != 32),
          encoder(dst) {}

    Decoder decoder;
    Encoder encoder;
    Path path = Path::Bytes;
    std::size_t bytesPerPixel = 0;
    int sameIndexBits =
        0;  // IndexMap between equal formats: the depth, whose bits copy as they are
    std::uint8_t map[256] = {};
    MapFn mapFn = nullptr;
    std::unique_ptr<std::uint8_t[]> work;
};

RowConverter::RowConverter(const Bitmap& dst, const Bitmap& src, std::int32_t maxRun)
    : state_(std::make_unique<State>(dst, src)) {
    State& s = *state_;
    const bool same = sameFormat(dst, src);
    if (same && dst.format.bpp >= 8 && s.decoder.keepFourth) {
        s.path = State::Path::Bytes;
        s.bytesPerPixel = static_cast<std::size_t>(dst.format.bpp / 8);
    } else if (dst.format.bpp <= 8 && src.format.bpp <= 8) {
        s.path = State::Path::IndexMap;
        if (same) s.sameIndexBits = dst.format.bpp;
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* c = s.decoder.palette.entry[i];
            s.map[i] =
                same ? static_cast<std::uint8_t>(i) : s.encoder.nearest.find(c[2], c[1], c[0]);
        }
        s.mapFn = withIndexDepth(src.format.bpp, [&](auto from) {
            return withIndexDepth(dst.format.bpp, [&](auto to) -> MapFn {
                return mapIndices<decltype(from)::value, decltype(to)::value>;
            });
        });
    } else {
        s.path = State::Path::Convert;
        if (dst.format.bpp <= 8) s.encoder.nearest.enableCache();
        s.work.reset(
            new (std::nothrow)
                std::uint8_t[checkedMul(static_cast<std::size_t>(std::max(maxRun, 1)), kWork)]);
        if (!s.work) throw Failure(Reason::OutOfMemory, "out of memory");
    }
}

RowConverter::~RowConverter() = default;

void RowConverter::convert(const std::uint8_t* srcRow, std::int32_t sx, std::uint8_t* dstRow,
                           std::int32_t dx, std::int32_t n) {
    State& s = *state_;
    switch (s.path) {
        case State::Path::Bytes:
            std::memcpy(dstRow + static_cast<std::size_t>(dx) * s.bytesPerPixel,
                        srcRow + static_cast<std::size_t>(sx) * s.bytesPerPixel,
                        static_cast<std::size_t>(n) * s.bytesPerPixel);
            return;
        case State::Path::IndexMap: {
            // Equal formats below 8 bpp, both runs starting on a byte: whole bytes as they
            // are (a 1-bit page into its spread), then the last byte's bits of the run.
            const auto bits = static_cast<std::size_t>(s.sameIndexBits);
            const std::size_t from = static_cast<std::size_t>(sx) * bits;
            const std::size_t to = static_cast<std::size_t>(dx) * bits;
            if (bits != 0 && from % 8 == 0 && to % 8 == 0) {
                const std::size_t runBits = static_cast<std::size_t>(n) * bits;
                const std::size_t whole = runBits / 8;
                std::memcpy(dstRow + to / 8, srcRow + from / 8, whole);
                if (const std::size_t rest = runBits % 8; rest != 0) {
                    const auto mask = static_cast<std::uint8_t>(0xFF00u >> rest);
                    std::uint8_t& d = dstRow[to / 8 + whole];
                    d = static_cast<std::uint8_t>((d & ~mask) | (srcRow[from / 8 + whole] & mask));
                }
                return;
            }
            s.mapFn(srcRow, sx, dstRow, dx, n, s.map);
            return;
        }
        case State::Path::Convert:
            s.decoder.run(srcRow, sx, n, s.work.get());
            s.encoder.run(s.work.get(), n, dstRow, dx);
            return;
    }
}

struct FillRow::State {
    int bpp = 0;
    unsigned index = 0;                   // 1/4/8 bpp: the fill's entry
    std::uint8_t byte = 0;                // 1/4/8 bpp: a byte of fill pixels
    std::unique_ptr<std::uint8_t[]> row;  // 16/24/32 bpp: a whole row of fill pixels
};

FillRow::FillRow(const Bitmap& b) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.bpp = b.format.bpp;
    std::uint8_t px[kWork] = {
        b.fillColor.b, b.fillColor.g, b.fillColor.r,
        static_cast<std::uint8_t>(
            b.format.bpp == 32 && b.format.alpha && b.fillColor == kBlack ? 0 : 255)};
    Encoder encoder(b);
    if (s.bpp <= 8) {
        s.index = encoder.nearest.find(px[2], px[1], px[0]);
        for (int i = 0; i < 8; i += s.bpp)
            s.byte = static_cast<std::uint8_t>(s.byte << s.bpp | s.index);
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(s.bpp / 8);
    s.row.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(b.stride, 1)]);
    if (!s.row) throw Failure(Reason::OutOfMemory, "out of memory");
    encoder.run(px, 1, s.row.get(), 0);
    for (std::size_t x = 1; x < static_cast<std::size_t>(b.width); ++x)
        std::memcpy(s.row.get() + x * bytes, s.row.get(), bytes);
}

FillRow::~FillRow() = default;

void FillRow::fill(std::uint8_t* row, std::int32_t x0, std::int32_t x1) const {
    const State& s = *state_;
    if (x1 <= x0) return;
    if (s.bpp > 8) {
        const std::size_t bytes = static_cast<std::size_t>(s.bpp / 8);
        std::memcpy(row + x0 * bytes, s.row.get() + x0 * bytes, (x1 - x0) * bytes);
        return;
    }
    // Whole bytes at once; the pixels of partly filled bytes one by one.
    withIndexDepth(s.bpp, [&](auto depth) {
        constexpr int kBpp = decltype(depth)::value;
        constexpr std::int32_t kPerByte = 8 / kBpp;
        std::int32_t x = x0;
        for (; x < x1 && x % kPerByte != 0; ++x) putIndex<kBpp>(row, x, s.index);
        const std::int32_t whole = (x1 - x) / kPerByte;
        std::memset(row + x / kPerByte, s.byte, static_cast<std::size_t>(whole));
        for (x += whole * kPerByte; x < x1; ++x) putIndex<kBpp>(row, x, s.index);
    });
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

void rowToBgrx(const Bitmap& bitmap, std::int32_t y, std::uint8_t* bgrxOut) {
    const Decoder decoder(bitmap, true);
    decoder.run(bitmap.row(y), 0, bitmap.width, bgrxOut);
}

}  // namespace fv
