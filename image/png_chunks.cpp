// The PNG frame: see png_chunks.h.
#include "image/png_chunks.h"

#include <zlib.h>

#include <cstring>

#include "common/failure.h"
#include "image/byte_order.h"
#include "image/png_format.h"

namespace fv::png {
namespace {

// Length, type and CRC around a chunk's data.
constexpr std::size_t kChunkFrame = 12;
constexpr std::size_t kIhdrSize = 13;

[[noreturn]] void fail(Reason reason, const std::string& message) {
    throw Failure(reason, "PNG: " + message);
}

bool isLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Header parseHeader(const Chunk& chunk) {
    // A longer IHDR is accepted and its extra bytes are ignored.
    if (chunk.length < kIhdrSize) fail(Reason::Corrupt, "IHDR shorter than 13 bytes");
    const std::uint8_t* d = chunk.data;
    Header h;
    h.width = be32(d);
    h.height = be32(d + 4);
    h.depth = d[8];
    h.colorType = d[9];
    if (h.width == 0 || h.height == 0) fail(Reason::Corrupt, "zero width or height");
    // This bound also lets the reader and the probe cast both sides to a signed 32-bit integer
    // without loss.
    if (h.width > kMaxSide || h.height > kMaxSide)
        fail(Reason::TooLarge, "width or height above 65535");
    if (d[10] != 0) fail(Reason::Corrupt, "unknown compression method");
    if (d[11] != 0) fail(Reason::Corrupt, "unknown filter method");
    if (d[12] > 1) fail(Reason::Corrupt, "unknown interlace method");
    h.interlaced = d[12] == 1;

    const bool depthValid =
        h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
    if (!depthValid) fail(Reason::Corrupt, "invalid bit depth");
    switch (h.colorType) {
        case 0:
            h.channels = 1;
            break;
        case 3:
            if (h.depth == 16) fail(Reason::Corrupt, "palette image with 16-bit samples");
            h.channels = 1;
            break;
        case 2:
            h.channels = 3;
            break;
        case 4:
            h.channels = 2;
            break;
        case 6:
            h.channels = 4;
            break;
        default:
            fail(Reason::Corrupt, "invalid colour type");
    }
    // Grey and palette images, with one channel, may go below 8 bits; the other types need 8 or
    // 16. Truecolour at 16 bits then gives 3 * 16 = 48 bits per pixel.
    if (h.channels > 1 && h.depth < 8) fail(Reason::Corrupt, "invalid bit depth for colour type");
    h.bitsPerPixel = h.channels * h.depth;
    return h;
}

}  // namespace

std::string typeName(std::uint32_t type) {
    return {char(type >> 24), char(type >> 16 & 0xFF), char(type >> 8 & 0xFF), char(type & 0xFF)};
}

Chunk nextChunk(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    // `pos` must not lie past the end, or this unsigned subtraction wraps. The checks here keep it
    // so for the next call.
    if (bytes.size() - pos < kChunkFrame) fail(Reason::Truncated, "file ends before IEND");
    const std::uint8_t* p = bytes.data() + pos;
    const std::size_t length = be32(p);
    // Comparing with what is left avoids a sum that could overflow: with 20 bytes left, a length
    // of 8 passes and 9 fails.
    if (length > bytes.size() - pos - kChunkFrame)
        fail(Reason::Truncated, "chunk length beyond the end of the file");
    for (int i = 4; i < 8; ++i)
        if (!isLetter(p[i])) fail(Reason::Corrupt, "chunk type is not four letters");
    // `pos` moves only once the chunk has passed, so a throw leaves it at the chunk's start.
    pos += kChunkFrame + length;
    return {be32(p + 4), p + 8, length};
}

void verifyCrc(const Chunk& chunk) {
    // The CRC covers the type and the data but not the length. Stepping back 4 bytes works only
    // while `data` points into the file's bytes, as nextChunk sets it.
    const std::uint8_t* typeStart = chunk.data - 4;
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, typeStart, chunk.length + 4));
    if (crc != be32(chunk.data + chunk.length))
        fail(Reason::Corrupt, "CRC mismatch in " + typeName(chunk.type));
}

Header readSignatureAndHeader(std::span<const std::uint8_t> bytes, std::size_t& pos,
                              bool checkCrc) {
    if (bytes.size() < sizeof kSignature ||
        std::memcmp(bytes.data(), kSignature, sizeof kSignature))
        fail(Reason::BadSignature, "not a PNG signature");
    pos = sizeof kSignature;
    const Chunk ihdr = nextChunk(bytes, pos);
    if (ihdr.type != kIHDR) fail(Reason::Corrupt, "first chunk is not IHDR");
    // The CRC comes before the fields are judged, so a damaged header is reported as a mismatch
    // rather than as a bad field.
    if (checkCrc) verifyCrc(ihdr);
    return parseHeader(ihdr);
}

int pageBpp(const Header& h, bool blended) {
    if (blended) return 32;
    // 16-bit grey also becomes 24, as its rows are written as three bytes per pixel. A palette
    // with 8-bit indices stays at 8.
    if (h.colorType == 2 || h.depth >= 8) return h.colorType == 3 ? 8 : 24;
    return h.depth == 1 ? 1 : 4;
}

}  // namespace fv::png
