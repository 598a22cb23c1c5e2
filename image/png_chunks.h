// A PNG file's frame as the PNG reader and the PDF probe both walk it: the chunks one after
// another, their CRC, and IHDR read into a header with the reader's limits. What a chunk's data
// does to the page is the reader's (format notes: docs/formats/png.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fv::png {

// Longest side taken, in pixels; anything longer is refused before allocating.
inline constexpr std::uint32_t kMaxSide = 65535;
// Deflate expands one byte into at most 1032 (a 258-byte match coded in two bits): an image
// whose scanlines need more than that from the bytes left in the file can never complete.
inline constexpr std::size_t kMaxDeflateRatio = 1032;
inline constexpr std::size_t kMaxPaletteEntries = 256;

constexpr std::uint32_t typeCode(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}
inline constexpr std::uint32_t kIHDR = typeCode("IHDR"), kPLTE = typeCode("PLTE"),
                               kIDAT = typeCode("IDAT"), kIEND = typeCode("IEND"),
                               kGAMA = typeCode("gAMA"), kTRNS = typeCode("tRNS"),
                               kCHRM = typeCode("cHRM"), kICCP = typeCode("iCCP");

struct Chunk {
    std::uint32_t type = 0;
    const std::uint8_t* data = nullptr;  // `length` bytes, then the 4-byte CRC
    std::size_t length = 0;
    // An ancillary chunk: a reader that does not know it may skip it.
    bool ancillary() const { return (type >> 24) & 0x20; }
};

// "IDAT" for a type code.
std::string typeName(std::uint32_t type);

// Reads the chunk frame at `pos` and moves `pos` past the chunk. Its data must lie within the
// file; nothing is trusted beyond the bytes that are there. Throws Failure(Truncated, Corrupt).
Chunk nextChunk(std::span<const std::uint8_t> bytes, std::size_t& pos);

// Throws Failure(Corrupt) when the chunk's CRC is not that of its type and data.
void verifyCrc(const Chunk& chunk);

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0;
    int colorType = 0;
    bool interlaced = false;
    int channels = 0;
    int bitsPerPixel = 0;  // of one pixel in the scanlines
};

// The signature and IHDR, its CRC checked when `checkCrc`; `pos` is left at the next chunk.
// Throws Failure (BadSignature, Truncated, Corrupt, TooLarge) for what the reader refuses.
Header readSignatureAndHeader(std::span<const std::uint8_t> bytes, std::size_t& pos, bool checkCrc);

// The bits per pixel of the page the reader makes: 32 where colours are blended with their
// transparency, otherwise 24 for truecolour and 8-bit grey, the palette's own depth (2 bits
// as 4) for palettes and low-depth grey.
int pageBpp(const Header& h, bool blended);

}  // namespace fv::png
