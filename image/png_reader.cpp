// PNG reader: walks the chunks, inflates the image data chunk by chunk into a small window of
// scanlines, unfilters them in place and converts each row straight into the page bitmap.
// No colour management, no ancillary chunk beyond gAMA and tRNS acts on the page.
#include "image/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/byte_order.h"
#include "image/pixel_kernels.h"
#include "image/png_chunks.h"
#include "image/png_format.h"
#include "image/png_unfilter.h"

namespace fv {
namespace {

// Bytes of scanlines inflated per zlib call: large enough that zlib stays on its fast path and
// its per-call window upkeep is small, small enough to stay in the cache.
constexpr std::size_t kWindowBytes = 128 * 1024;
constexpr std::size_t kMaxTrnsBytes = 256;

using png::Chunk;
using png::Header;
using png::kCHRM;
using png::kGAMA;
using png::kIDAT;
using png::kIEND;
using png::kIHDR;
using png::kPLTE;
using png::kTRNS;

[[noreturn]] void fail(Reason reason, const std::string& message) {
    throw Failure(reason, "PNG: " + message);
}

void verifyCrc(const Chunk& chunk, const PngReadOptions& options) {
    if (options.checkCrc) png::verifyCrc(chunk);
}

using png::GammaTable;
using png::identityGamma;

void applyGamaChunk(const Chunk& chunk, GammaTable& g) {
    if (chunk.length != 4) return;  // a malformed gAMA is ignored, as if absent
    const std::uint32_t value = be32(chunk.data);
    if (value == 0) return;
    g = png::gammaTable(value);
}

enum TransparencyMode { ptmNone, ptmBit, ptmPartial };

// What the chunks before the image data said.
struct Ancillary {
    GammaTable g = identityGamma();
    std::vector<Rgb> palette;  // through g as read
    std::vector<std::uint8_t> trns;
    bool hasTrns = false;
};

// ---- Row conversion into the page bitmap's layout -----------------------------------------

struct RowTables {
    GammaTable g;
    // One byte of four 2-bit samples to two bytes of 4-bit indices (grey: index 5 * v).
    std::array<std::array<std::uint8_t, 2>, 256> twoBit;
    // Palette image in mode ptmPartial: each index's blended B, G, R and a zero fourth byte.
    std::array<std::array<std::uint8_t, 4>, 256> blended;
    std::array<std::uint8_t, 256> missing;  // 1 where an index has no PLTE entry
};

// Converts `width` pixels of an unfiltered scanline; false when a pixel cannot be converted.
using ConvertRow = bool (*)(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                            const RowTables& t);

template <int Bits>
bool copyRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, const RowTables&) {
    std::memcpy(dst, src, (std::size_t{width} * Bits + 7) / 8);
    return true;
}

bool twoBitRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
               const RowTables& t) {
    const std::size_t n = (std::size_t{width} + 3) / 4;
    for (std::size_t i = 0; i < n; ++i) {
        dst[2 * i] = t.twoBit[src[i]][0];
        dst[2 * i + 1] = t.twoBit[src[i]][1];
    }
    return true;
}

// Step is 1 for 8-bit samples, 2 for 16-bit (high byte first); Gamma false skips the lookup
// when the table is the identity.
template <bool Gamma>
inline std::uint8_t tone(const RowTables& t, std::uint8_t v) {
    return Gamma ? t.g[v] : v;
}

template <int Step, bool Gamma>
bool greyRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, const RowTables& t) {
    for (std::uint32_t x = 0; x < width; ++x, src += Step, dst += 3) {
        const std::uint8_t v = tone<Gamma>(t, src[0]);
        dst[0] = v;
        dst[1] = v;
        dst[2] = v;
    }
    return true;
}

template <int Step, bool Gamma>
bool rgbRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, const RowTables& t) {
    for (std::uint32_t x = 0; x < width; ++x, src += 3 * Step, dst += 3) {
        dst[0] = tone<Gamma>(t, src[2 * Step]);
        dst[1] = tone<Gamma>(t, src[Step]);
        dst[2] = tone<Gamma>(t, src[0]);
    }
    return true;
}

// 8-bit grey without gamma: one multiply spreads the sample over three bytes, stored as four
// bytes whose last one the next pixel overwrites.
template <>
bool greyRow<1, false>(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                       const RowTables&) {
    std::uint32_t x = 0;
    for (; x + 1 < width; ++x, dst += 3) {
        const std::uint32_t v = src[x] * 0x010101u;
        std::memcpy(dst, &v, 4);
    }
    for (; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
    return true;
}

// 8-bit RGB without gamma, the commonest page: each pixel is one 4-byte load, a byte swap and
// a 4-byte store whose last byte the next pixel overwrites; the last pixel goes byte by byte.
template <>
bool rgbRow<1, false>(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                      const RowTables&) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 1 < width; ++x, src += 3, dst += 3) {
            std::uint32_t v;
            std::memcpy(&v, src, 4);
            v = __builtin_bswap32(v) >> 8;
            std::memcpy(dst, &v, 4);
        }
    }
    for (; x < width; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
    return true;
}

using pixel::overBlack;

// Grey with alpha blends the grey sample itself: the gamma table is not applied.
template <int Step>
bool greyAlphaRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                  const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x, src += 2 * Step, dst += 4) {
        const unsigned a = src[Step];
        const std::uint8_t v = overBlack(src[0], a);
        dst[0] = v;
        dst[1] = v;
        dst[2] = v;
        dst[3] = static_cast<std::uint8_t>(a);
    }
    return true;
}

template <int Step, bool Gamma>
bool rgbaRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, const RowTables& t) {
    for (std::uint32_t x = 0; x < width; ++x, src += 4 * Step, dst += 4) {
        const unsigned a = src[3 * Step];
        dst[0] = overBlack(tone<Gamma>(t, src[2 * Step]), a);
        dst[1] = overBlack(tone<Gamma>(t, src[Step]), a);
        dst[2] = overBlack(tone<Gamma>(t, src[0]), a);
        dst[3] = static_cast<std::uint8_t>(a);
    }
    return true;
}

template <int Bits>
bool blendedPaletteRow(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                       const RowTables& t) {
    constexpr unsigned kMask = (1u << Bits) - 1;
    unsigned missing = 0;
    for (std::uint32_t x = 0; x < width; ++x, dst += 4) {
        const std::size_t bit = std::size_t{x} * Bits;
        const unsigned index = (src[bit / 8] >> (8 - Bits - bit % 8)) & kMask;
        missing |= t.missing[index];
        std::memcpy(dst, t.blended[index].data(), 4);
    }
    return missing == 0;
}

// ---- The page plan: mode, page format, attributes -----------------------------------------

TransparencyMode transparencyMode(const Header& h, const Ancillary& a) {
    if (h.colorType == 4 || h.colorType == 6) return ptmPartial;
    if (!a.hasTrns) return ptmNone;
    if (h.colorType != 3) return ptmBit;
    const auto notOpaque =
        std::count_if(a.trns.begin(), a.trns.end(), [](std::uint8_t v) { return v != 255; });
    return notOpaque == 1 ? ptmBit : ptmPartial;
}

int pageBpp(const Header& h, TransparencyMode mode) {
    return png::pageBpp(h, mode == ptmPartial);
}

std::vector<Rgb> greys(const GammaTable& g, int count, int step) {
    std::vector<Rgb> table(count);
    for (int j = 0; j < count; ++j) {
        const std::uint8_t v = g[j * step];
        table[j] = {v, v, v};
    }
    return table;
}

// The colour that pixels with the tRNS sample values have on the page.
Rgb transparentColor(const Header& h, const Ancillary& a, const std::vector<Rgb>& colorTable) {
    if (h.colorType == 3) {
        const auto zero = std::find(a.trns.begin(), a.trns.end(), std::uint8_t{0});
        const auto index = static_cast<std::size_t>(zero - a.trns.begin());
        if (zero == a.trns.end() || index >= a.palette.size()) return kBlack;
        return a.palette[index];
    }
    const std::size_t needed = h.colorType == 0 ? 2 : 6;
    if (a.trns.size() < needed) fail(Reason::Corrupt, "tRNS too short for the colour type");
    // Sample values are taken modulo the bit depth; 16-bit values by their high byte.
    auto sample = [&](std::size_t i) -> unsigned {
        const unsigned v = be16(a.trns.data() + 2 * i);
        return h.depth == 16 ? v >> 8 : v & ((1u << h.depth) - 1);
    };
    if (h.colorType == 2) return {a.g[sample(0)], a.g[sample(1)], a.g[sample(2)]};
    const unsigned v = sample(0);
    if (h.depth >= 8) return {a.g[v], a.g[v], a.g[v]};
    if (h.depth == 2) return colorTable[5 * v];
    return colorTable[v];
}

std::array<std::array<std::uint8_t, 2>, 256> twoBitTable(unsigned multiplier) {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        auto nibble = [&](int i) { return ((b >> (6 - 2 * i)) & 3) * multiplier; };
        table[b][0] = static_cast<std::uint8_t>(nibble(0) << 4 | nibble(1));
        table[b][1] = static_cast<std::uint8_t>(nibble(2) << 4 | nibble(3));
    }
    return table;
}

// Picks the row converter of a colour type and depth, with or without the gamma lookup.
template <int Step, bool Gamma>
ConvertRow trueColorConverter(int colorType) {
    switch (colorType) {
        case 0:
            return greyRow<Step, Gamma>;
        case 2:
            return rgbRow<Step, Gamma>;
        case 4:
            return greyAlphaRow<Step>;
        default:
            return rgbaRow<Step, Gamma>;
    }
}

ConvertRow converterFor(const Header& h, TransparencyMode mode, const GammaTable& g) {
    if (h.colorType != 3 && h.depth >= 8) {
        const bool gamma = g != identityGamma();
        if (h.depth == 16)
            return gamma ? trueColorConverter<2, true>(h.colorType)
                         : trueColorConverter<2, false>(h.colorType);
        return gamma ? trueColorConverter<1, true>(h.colorType)
                     : trueColorConverter<1, false>(h.colorType);
    }
    if (h.colorType == 0) {
        if (h.depth == 1) return copyRow<1>;
        if (h.depth == 2) return twoBitRow;
        return copyRow<4>;
    }
    if (mode == ptmPartial) {
        switch (h.depth) {
            case 1:
                return blendedPaletteRow<1>;
            case 2:
                return blendedPaletteRow<2>;
            case 4:
                return blendedPaletteRow<4>;
            default:
                return blendedPaletteRow<8>;
        }
    }
    if (h.depth == 1) return copyRow<1>;
    if (h.depth == 2) return twoBitRow;
    if (h.depth == 4) return copyRow<4>;
    return copyRow<8>;
}

// Sets the page format and every attribute a read sets; pixels follow.
void planPage(const Header& h, const Ancillary& a, TransparencyMode mode, Bitmap& page,
              RowTables& t) {
    const int bpp = pageBpp(h, mode);
    page.format.hasMasks = false;
    page.format.masks = {};
    page.format.alpha = mode == ptmPartial;
    page.format.coreHeader = false;
    page.format.xPelsPerMeter = page.format.yPelsPerMeter = 0;

    t.g = a.g;
    t.twoBit = twoBitTable(h.colorType == 0 ? 5 : 1);
    t.blended = {};
    t.missing.fill(1);

    if (bpp <= 8) {
        if (h.colorType == 0)
            page.format.colorTable =
                h.depth == 1 ? std::vector<Rgb>{kBlack, kWhite} : greys(a.g, 16, 17);
        else
            page.format.colorTable.assign(
                a.palette.begin(),
                a.palette.begin() + std::min(a.palette.size(), std::size_t{1} << h.depth));
    }
    if ((h.colorType == 0 && h.depth >= 8) || h.colorType == 4)
        page.format.ownPalette = greys(a.g, 256, 1);
    if (h.colorType == 3 && mode == ptmPartial) {
        page.format.ownPalette = a.palette;
        for (std::size_t i = 0; i < a.palette.size(); ++i) {
            // Palette entries past the end of tRNS are opaque.
            const unsigned alpha = i < a.trns.size() ? a.trns[i] : 255;
            const Rgb c = a.palette[i];
            auto blend = [alpha](unsigned v) {
                return static_cast<std::uint8_t>((alpha * v + 255) / 256);
            };
            t.blended[i] = {blend(c.b), blend(c.g), blend(c.r), 0};
            t.missing[i] = 0;
        }
    }
    if (mode == ptmBit) {
        page.format.transparent = true;
        page.format.transparentColor = transparentColor(h, a, page.format.colorTable);
    }
}

// ---- The image data stream ----------------------------------------------------------------

struct Pass {
    std::uint32_t x0, y0, dx, dy;
    std::uint32_t width, height;  // pixels of this pass
    std::size_t rowBytes;         // scanline bytes after the filter byte
};

std::vector<Pass> passesOf(const Header& h) {
    static constexpr std::uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                   {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                   {0, 1, 1, 2}};
    static constexpr std::uint32_t kWhole[1][4] = {{0, 0, 1, 1}};
    std::vector<Pass> passes;
    const auto add = [&](const std::uint32_t(&p)[4]) {
        if (p[0] >= h.width || p[1] >= h.height) return;  // an empty pass has no scanlines
        const std::uint32_t w = (h.width - p[0] + p[2] - 1) / p[2];
        const std::uint32_t rows = (h.height - p[1] + p[3] - 1) / p[3];
        passes.push_back(
            {p[0], p[1], p[2], p[3], w, rows, (std::size_t{w} * h.bitsPerPixel + 7) / 8});
    };
    if (h.interlaced)
        for (const auto& p : kAdam7) add(p);
    else
        add(kWhole[0]);
    return passes;
}

struct Inflater {
    z_stream z{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&z);
    }
};

// Inflates the image data into a window of scanlines: slot 0 holds the previous scanline, slots
// 1..n receive new ones. Output never goes past the end of the current pass, so the stream
// can never make the reader produce more than the image's own bytes.
struct ImageStream {
    const StopQuery* stop = nullptr;
    Header header;
    std::vector<Pass> passes;
    ConvertRow convert = nullptr;
    RowTables tables;
    Bitmap* page = nullptr;
    Inflater inflater;
    std::vector<std::uint8_t> window;
    std::vector<std::uint8_t> passRow;  // converted pass row of an interlaced image
    int distance = 1;                   // filter byte distance
    std::size_t pass = 0;
    std::uint32_t row = 0;     // next row of the pass to finish
    std::size_t scan = 0;      // bytes per scanline of the pass, filter byte included
    std::size_t slots = 0;     // scanlines the window takes after slot 0
    std::size_t filled = 0;    // bytes inflated into slots 1..n
    std::size_t finished = 0;  // bytes of those already unfiltered and converted
    bool complete = false;

    void beginPass() {
        const Pass& p = passes[pass];
        scan = p.rowBytes + 1;
        slots = std::clamp<std::size_t>(kWindowBytes / scan, 1, p.height);
        std::memset(window.data(), 0, scan);
        row = 0;
        filled = finished = 0;
    }

    void finishRow(std::uint8_t* line, const std::uint8_t* prevLine) {
        const Pass& p = passes[pass];
        unfilterScanline(distance, line + 1, prevLine + 1, p.rowBytes, line[0]);
        const std::uint32_t y = p.y0 + row * p.dy;
        if (!header.interlaced) {
            std::uint8_t* out = page->row(static_cast<std::int32_t>(y));
            if (!convert(line + 1, out, p.width, tables))
                fail(Reason::Corrupt, "palette index without a PLTE entry");
            clearPadding(out);
        } else {
            if (!convert(line + 1, passRow.data(), p.width, tables))
                fail(Reason::Corrupt, "palette index without a PLTE entry");
            scatter(page->row(static_cast<std::int32_t>(y)), p);
        }
        ++row;
    }

    // Zeroes the bits past the last pixel so equal images give equal bitmaps.
    void clearPadding(std::uint8_t* out) const {
        pixel::clearPadding(out, page->width, page->format.bpp, page->stride);
    }

    // Places a converted pass row at its pixels; the page was zeroed for this.
    void scatter(std::uint8_t* out, const Pass& p) const {
        const int bpp = page->format.bpp;
        if (bpp >= 8) {
            const std::size_t px = std::size_t(bpp) / 8;
            for (std::uint32_t i = 0, x = p.x0; i < p.width; ++i, x += p.dx)
                std::memcpy(out + std::size_t{x} * px, passRow.data() + i * px, px);
            return;
        }
        const unsigned perByte = 8u / bpp, mask = (1u << bpp) - 1;
        for (std::uint32_t i = 0, x = p.x0; i < p.width; ++i, x += p.dx) {
            const unsigned v = (passRow[i / perByte] >> (8 - bpp - (i % perByte) * bpp)) & mask;
            out[x / perByte] |= static_cast<std::uint8_t>(v << (8 - bpp - (x % perByte) * bpp));
        }
    }

    // Unfilters and converts every complete scanline in the window; moves to the next pass or
    // wraps the window when it is used up.
    void drain() {
        while (filled - finished >= scan) {
            std::uint8_t* line = window.data() + scan + finished;
            finishRow(line, line - scan);
            finished += scan;
        }
        if (row == passes[pass].height) {
            if (++pass == passes.size()) {
                complete = true;
                return;
            }
            beginPass();
        } else if (filled == slots * scan) {
            std::memcpy(window.data(), window.data() + slots * scan, scan);
            filled = finished = 0;
        }
    }

    void feed(const std::uint8_t* data, std::size_t length) {
        z_stream& z = inflater.z;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(length);
        while (!complete && z.avail_in > 0) {
            throwIfStopped(*stop, "PNG");
            const std::size_t passLeft = (passes[pass].height - row) * scan - (filled - finished);
            const std::size_t room = std::min(slots * scan - filled, passLeft);
            z.next_out = window.data() + scan + filled;
            z.avail_out = static_cast<uInt>(room);
            const uInt inBefore = z.avail_in;
            const int ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR) fail(Reason::OutOfMemory, "out of memory inflating");
            if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
                fail(Reason::Corrupt, "image data does not inflate");
            if (z.avail_in == inBefore && z.avail_out == room && ret != Z_STREAM_END)
                fail(Reason::Corrupt, "image data does not inflate");
            filled += room - z.avail_out;
            drain();
            if (ret == Z_STREAM_END && !complete) fail(Reason::Corrupt, "image data ends early");
        }
        if (complete) finishStream();
    }

    // The image is complete: what is left of this chunk may still end the stream, and then
    // zlib checks its Adler-32. Data beyond the image is ignored, never inflated anywhere.
    void finishStream() {
        z_stream& z = inflater.z;
        std::uint8_t spare[16];
        z.next_out = spare;
        z.avail_out = sizeof spare;
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_DATA_ERROR) fail(Reason::Corrupt, "image data check failed");
        if (ret == Z_MEM_ERROR) fail(Reason::OutOfMemory, "out of memory inflating");
    }
};

void startImage(ImageStream& s, const Header& h, const Ancillary& a, Bitmap& page,
                std::size_t bytesLeft, const PngReadOptions& options) {
    if (h.colorType == 3 && a.palette.empty())
        fail(Reason::Corrupt, "palette image without PLTE before its image data");
    const TransparencyMode mode = transparencyMode(h, a);
    const int bpp = pageBpp(h, mode);

    const std::size_t pageBytes = checkedMul(rowStride(std::int32_t(h.width), bpp), h.height);
    // The page is the read's whole cost: the scanlines pass through a small window.
    checkReadCost("PNG", pageBytes, options.maxPixelBytes);
    s.header = h;
    s.passes = passesOf(h);
    std::size_t imageBytes = 0, windowBytes = 0;
    for (const Pass& p : s.passes) {
        imageBytes = checkedAdd(imageBytes, checkedMul(p.rowBytes + 1, p.height));
        const std::size_t slots =
            std::clamp<std::size_t>(kWindowBytes / (p.rowBytes + 1), 1, p.height);
        windowBytes = std::max(windowBytes, checkedMul(slots + 1, p.rowBytes + 1));
    }
    if (imageBytes / png::kMaxDeflateRatio > bytesLeft)
        fail(Reason::Truncated, "file too short for its image size");

    allocatePixels(page, std::int32_t(h.width), std::int32_t(h.height), bpp);
    if (h.interlaced) std::memset(page.pixels.get(), 0, page.byteSize());
    planPage(h, a, mode, page, s.tables);
    s.page = &page;
    s.convert = converterFor(h, mode, a.g);
    s.distance = std::max(1, h.bitsPerPixel / 8);
    s.window.assign(windowBytes, 0);
    if (h.interlaced) s.passRow.assign(rowStride(std::int32_t(h.width), bpp), 0);

    if (inflateInit(&s.inflater.z) != Z_OK) fail(Reason::OutOfMemory, "zlib initialisation failed");
    s.inflater.open = true;
    if (!options.checkAdler) inflateValidate(&s.inflater.z, 0);
    s.beginPass();
}

Bitmap decode(std::span<const std::uint8_t> bytes, const PngReadOptions& options) {
    std::size_t pos = 0;
    const Header header = png::readSignatureAndHeader(bytes, pos, options.checkCrc);

    Bitmap page;
    Ancillary ancillary;
    ImageStream stream;
    stream.stop = &options.stop;
    bool started = false;
    for (;;) {
        throwIfStopped(options.stop, "PNG");
        const std::size_t start = pos;
        const Chunk chunk = png::nextChunk(bytes, pos);
        if (started && !stream.complete && chunk.type != kIDAT)
            fail(Reason::Corrupt, "image data ends before the image");
        if (chunk.type == kCHRM) continue;  // skipped unread: its CRC is never checked
        if (chunk.type == kIDAT && stream.complete) continue;  // skipped unread as well
        verifyCrc(chunk, options);

        if (chunk.type == kIEND) break;
        if (chunk.type == kIDAT) {
            if (!started) {
                startImage(stream, header, ancillary, page, bytes.size() - start, options);
                started = true;
            }
            stream.feed(chunk.data, chunk.length);
        } else if (chunk.type == kPLTE) {
            if (chunk.length % 3 != 0 || chunk.length / 3 > png::kMaxPaletteEntries)
                fail(Reason::Corrupt, "PLTE length invalid");
            if (started) continue;  // a palette after the image data has nothing left to colour
            ancillary.palette.resize(chunk.length / 3);
            for (std::size_t i = 0; i < ancillary.palette.size(); ++i) {
                const std::uint8_t* e = chunk.data + 3 * i;
                ancillary.palette[i] = {ancillary.g[e[0]], ancillary.g[e[1]], ancillary.g[e[2]]};
            }
        } else if (chunk.type == kTRNS) {
            if (chunk.length > kMaxTrnsBytes) fail(Reason::Corrupt, "tRNS longer than 256 bytes");
            if (started) continue;
            ancillary.trns.assign(chunk.data, chunk.data + chunk.length);
            ancillary.hasTrns = true;
        } else if (chunk.type == kGAMA) {
            applyGamaChunk(chunk, ancillary.g);
        } else if (chunk.type == kIHDR) {
            fail(Reason::Corrupt, "second IHDR");
        } else if (!chunk.ancillary()) {
            fail(Reason::Unsupported, "unknown critical chunk " + png::typeName(chunk.type));
        }
        // Every other chunk (pHYs, tIME, tEXt, zTXt, bKGD, ...) has been checked and is ignored.
    }
    if (!started) fail(Reason::Corrupt, "no image data");
    return page;
}

}  // namespace

PageHeader readPngHeader(std::span<const std::uint8_t> bytes) {
    std::size_t pos = 0;
    const Header h = png::readSignatureAndHeader(bytes, pos, true);
    // tRNS, which may make a palette page 32 bpp, comes later in the file.
    const bool mayBlend = h.colorType == 3 || h.colorType == 4 || h.colorType == 6;
    const int bpp = png::pageBpp(h, mayBlend);
    return {std::int32_t(h.width), std::int32_t(h.height), bpp,
            checkedAdd(checkedMul(rowStride(std::int32_t(h.width), bpp), h.height), kWindowBytes)};
}

Bitmap readPng(std::span<const std::uint8_t> bytes, const PngReadOptions& options) {
    try {
        return decode(bytes, options);
    } catch (const std::bad_alloc&) {
        fail(Reason::OutOfMemory, "out of memory");
    }
}

}  // namespace fv
