// Makes small PNG files in code for tests (signature, chunks with a right or wrong CRC, filtered
// and zlib-compressed scanlines, Adam7 passes) and splits PNG files back into their chunks.
// Test-only: it checks nothing about what it is asked to build, so it can build broken files.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fv::test {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

inline void putBe32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                           std::uint8_t(v)});
}

inline void putBe16(Bytes& out, std::uint16_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}

inline std::uint32_t getBe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// CRC-32 of a chunk: over the type and the data.
inline std::uint32_t chunkCrc(std::string_view type, const Bytes& data) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());  // a null buffer resets
    return static_cast<std::uint32_t>(crc);
}

inline Bytes zlibCompress(const Bytes& raw, int level = 6) {
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), raw.size(), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// Inflates a whole zlib stream (for reading back a writer's IDAT data).
inline Bytes zlibInflate(const Bytes& z) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) throw std::runtime_error("inflateInit failed");
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    Bytes out;
    int ret = Z_OK;
    while (ret == Z_OK) {
        std::uint8_t buffer[16384];
        s.next_out = buffer;
        s.avail_out = sizeof buffer;
        ret = inflate(&s, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
        if (ret == Z_BUF_ERROR && s.avail_in == 0) break;
    }
    inflateEnd(&s);
    if (ret != Z_STREAM_END) throw std::runtime_error("zlib stream does not inflate");
    return out;
}

struct PngHeader {
    std::uint32_t width = 1, height = 1;
    std::uint8_t depth = 8, colorType = 0, compression = 0, filter = 0, interlace = 0;

    int channels() const {
        switch (colorType) {
            case 2:
                return 3;
            case 4:
                return 2;
            case 6:
                return 4;
            default:
                return 1;
        }
    }
    int bitsPerPixel() const { return channels() * depth; }
    std::size_t rowBytes(std::uint32_t w) const {
        return (std::size_t{w} * bitsPerPixel() + 7) / 8;
    }
    std::size_t rowBytes() const { return rowBytes(width); }
    Bytes data() const {
        Bytes d;
        putBe32(d, width);
        putBe32(d, height);
        d.insert(d.end(), {depth, colorType, compression, filter, interlace});
        return d;
    }
};

// Builds a PNG file chunk by chunk: PngBuilder().ihdr(h).idat(z).iend().bytes
struct PngBuilder {
    Bytes bytes = kPngSignature;

    PngBuilder& chunk(std::string_view type, const Bytes& data, bool goodCrc = true) {
        putBe32(bytes, static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), type.begin(), type.begin() + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        putBe32(bytes, chunkCrc(type, data) ^ (goodCrc ? 0u : 1u));
        return *this;
    }
    PngBuilder& ihdr(const PngHeader& h) { return chunk("IHDR", h.data()); }
    PngBuilder& gama(std::uint32_t value) {
        Bytes d;
        putBe32(d, value);
        return chunk("gAMA", d);
    }
    PngBuilder& plte(const Bytes& rgb) { return chunk("PLTE", rgb); }
    PngBuilder& trns(const Bytes& data) { return chunk("tRNS", data); }
    // The zlib stream in IDAT chunks of at most `piece` bytes (0: one chunk).
    PngBuilder& idat(const Bytes& z, std::size_t piece = 0) {
        if (piece == 0) piece = z.size() ? z.size() : 1;
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(piece, z.size() - at);
            chunk("IDAT", Bytes(z.begin() + at, z.begin() + at + n));
            at += n;
        } while (at < z.size());
        return *this;
    }
    PngBuilder& iend() { return chunk("IEND", {}); }
};

// ---- Scanlines ------------------------------------------------------------------------------

// Applies filter `type` (0..4) to one row; `prev` is the previous raw row or empty.
inline Bytes filterRow(const Bytes& row, const Bytes& prev, int distance, std::uint8_t type) {
    Bytes out{type};
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= std::size_t(distance) ? row[i - distance] : 0;
        const int b = prev.empty() ? 0 : prev[i];
        const int c = (prev.empty() || i < std::size_t(distance)) ? 0 : prev[i - distance];
        int predictor = 0;
        switch (type) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                break;
        }
        out.push_back(static_cast<std::uint8_t>(row[i] - predictor));
    }
    return out;
}

// Filters raw rows (each rowBytes long) into scanlines; row y uses filters[y % size].
inline Bytes filterRows(const std::vector<Bytes>& rows, int bitsPerPixel,
                        const std::vector<std::uint8_t>& filters = {0}) {
    Bytes out;
    const int distance = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Bytes line =
            filterRow(rows[y], y ? rows[y - 1] : Bytes{}, distance, filters[y % filters.size()]);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Reads pixel x (bitsPerPixel bits) of a packed row as bytes (sub-byte pixels: one byte).
inline Bytes pixelAt(const Bytes& row, std::uint32_t x, int bitsPerPixel) {
    if (bitsPerPixel >= 8) {
        const std::size_t n = bitsPerPixel / 8;
        return Bytes(row.begin() + x * n, row.begin() + (x + 1) * n);
    }
    const std::size_t bit = std::size_t{x} * bitsPerPixel;
    const int v = (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1 << bitsPerPixel) - 1);
    return {static_cast<std::uint8_t>(v)};
}

inline void putPixel(Bytes& row, std::uint32_t x, int bitsPerPixel, const Bytes& px) {
    if (bitsPerPixel >= 8) {
        std::copy(px.begin(), px.end(), row.begin() + x * (bitsPerPixel / 8));
        return;
    }
    const std::size_t bit = std::size_t{x} * bitsPerPixel;
    row[bit / 8] |= static_cast<std::uint8_t>(px[0] << (8 - bitsPerPixel - bit % 8));
}

// The scanlines of raw rows: Adam7 passes when the header says interlace 1. Filter 0.
inline Bytes scanlines(const PngHeader& h, const std::vector<Bytes>& rows,
                       const std::vector<std::uint8_t>& filters = {0}) {
    if (h.interlace != 1) return filterRows(rows, h.bitsPerPixel(), filters);
    static constexpr std::uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                   {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                   {0, 1, 1, 2}};
    Bytes out;
    for (const auto& p : kAdam7) {
        if (p[0] >= h.width || p[1] >= h.height) continue;
        const std::uint32_t w = (h.width - p[0] + p[2] - 1) / p[2];
        std::vector<Bytes> passRows;
        for (std::uint32_t y = p[1]; y < h.height; y += p[3]) {
            Bytes row(h.rowBytes(w), 0);
            for (std::uint32_t i = 0; i < w; ++i)
                putPixel(row, i, h.bitsPerPixel(),
                         pixelAt(rows[y], p[0] + i * p[2], h.bitsPerPixel()));
            passRows.push_back(row);
        }
        const Bytes pass = filterRows(passRows, h.bitsPerPixel(), filters);
        out.insert(out.end(), pass.begin(), pass.end());
    }
    return out;
}

// A complete PNG of raw rows, with extra chunks between IHDR and IDAT.
inline Bytes makePng(const PngHeader& h, const std::vector<Bytes>& rows,
                     const std::vector<std::pair<std::string, Bytes>>& before = {},
                     std::size_t idatPiece = 0) {
    PngBuilder b;
    b.ihdr(h);
    for (const auto& [type, data] : before) b.chunk(type, data);
    b.idat(zlibCompress(scanlines(h, rows)), idatPiece);
    return b.iend().bytes;
}

// ---- Reading back -------------------------------------------------------------------------

struct PngChunk {
    std::string type;
    Bytes data;
    std::size_t offset = 0;  // of the length field in the file
    bool crcOk = false;
};

// Splits a PNG file into its chunks (after the signature); stops at a chunk that does not fit.
inline std::vector<PngChunk> splitChunks(const Bytes& png) {
    std::vector<PngChunk> chunks;
    std::size_t pos = kPngSignature.size();
    while (pos <= png.size() && png.size() - pos >= 12) {
        const std::size_t length = getBe32(&png[pos]);
        if (length > png.size() - pos - 12) break;
        PngChunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        c.data.assign(png.begin() + pos + 8, png.begin() + pos + 8 + length);
        c.offset = pos;
        c.crcOk = chunkCrc(c.type, c.data) == getBe32(&png[pos + 8 + length]);
        chunks.push_back(std::move(c));
        pos += 12 + length;
    }
    return chunks;
}

// The data of all IDAT chunks joined: the image's zlib stream.
inline Bytes idatStream(const Bytes& png) {
    Bytes z;
    for (const PngChunk& c : splitChunks(png))
        if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
    return z;
}

}  // namespace fv::test
