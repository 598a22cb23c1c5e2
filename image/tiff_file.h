// A TIFF file opened by libtiff over bytes in memory, and the one image it may hold described
// as the page it makes (format notes: docs/formats/tiff.md). Shared by the TIFF reader and its
// PDF probe; libtiff's errors and warnings are kept here, never printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/failure.h"
#include "common/stop.h"

struct tiff;

namespace fv::tiff {

// What libtiff's handlers and the memory client saw since the file was opened.
struct Log {
    std::span<const std::uint8_t> bytes;
    bool mapped = false;       // libtiff takes the bytes as its memory-mapped file
    std::uint64_t at = 0;      // the client's read position
    bool readPastEnd = false;  // libtiff asked for bytes the file does not hold
    std::string error;         // libtiff's first error, "module: text"
    std::string warning;       // libtiff's first warning since `warning` was last cleared
};

// The kinds of image a page is made from, and the page bitmap each gives.
enum class Kind {
    Bilevel,    // 1-bit grey: 1 bpp, black and white (a white-is-zero file's bits inverted)
    Grey,       // 2-, 4-bit grey: 4 bpp of 16 greys; 8-, 16-bit grey: 8 bpp of 256 greys
    GreyAlpha,  // grey with alpha of 8 or 16 bits: 32 bpp premultiplied, as a PNG's
    Palette,    // 1-, 2-, 4-, 8-bit indices: 1, 4, 4, 8 bpp with the colour map's colours
    Rgb,        // 8 or 16 bits a sample: 24 bpp
    RgbAlpha,   // 8 or 16 bits a sample: 32 bpp premultiplied
    Cmyk,       // 8 bits a sample: 32 bpp, no alpha, converted as a CMYK JPEG's samples
};

struct Image {
    std::uint32_t width = 0;  // as stored, before the orientation turns it
    std::uint32_t height = 0;
    Kind kind = Kind::Rgb;
    int bits = 8;                   // bits a sample
    int samples = 1;                // samples a pixel
    bool whiteIsZero = false;       // grey photometric: 0 is white
    bool associatedAlpha = false;   // RgbAlpha, GreyAlpha: colours already premultiplied
    int alphaSample = -1;           // the alpha sample's index; -1: none
    int orientation = 1;            // 1 to 8; 1: row 0 at the top, column 0 at the left
    std::uint16_t compression = 1;  // the Compression tag
    bool tiled = false;
    // What the reader decodes at a time: a tile, or one row of a strip (libtiff keeps the
    // strip's coded bytes, at most the file's).
    std::uint32_t blockWidth = 0;    // a tile's width, or the image's width
    std::uint32_t blockHeight = 0;   // a tile's height, or 1
    std::size_t blockBytes = 0;      // a decoded tile's or row's bytes
    std::uint32_t rowsPerStrip = 0;  // strips: the RowsPerStrip tag, at most the height
    int pageBpp = 24;                // the page bitmap's bits per pixel
    std::size_t decodeBytes = 0;     // the page, one decoded block, and a turned copy

    bool turned() const { return orientation != 1; }
    // The page's size as shown: orientations 5 to 8 swap the sides.
    std::uint32_t shownWidth() const { return orientation >= 5 ? height : width; }
    std::uint32_t shownHeight() const { return orientation >= 5 ? width : height; }
};

// What the bytes are: the start of a file, whose header is all that is wanted, or the whole
// file, which libtiff then reads as memory-mapped (the coded data straight from the bytes, not
// copied).
enum class Bytes { Start, WholeFile };

class File {
  public:
    // Opens the file and reads its first directory. Throws Failure: BadSignature for bytes
    // that are not a TIFF file, Truncated when libtiff asked for bytes beyond them, Corrupt
    // with libtiff's reason otherwise. libtiff allocates no more than `maxAlloc` at once.
    File(std::span<const std::uint8_t> bytes, std::size_t maxAlloc, Bytes what);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    ::tiff* get() const { return tiff_; }
    Log& log() { return *log_; }

    // The image of the file's only directory, checked against the kinds read and the limit
    // `maxPixelBytes` before anything of its size is allocated. Throws Failure: Unsupported
    // for a file of more than one image (naming the count) or a kind not read, TooLarge,
    // Corrupt, Truncated.
    Image image(std::size_t maxPixelBytes);

    // Decodes tile `block`, or of a striped image row `block` (rows in order), into `out`
    // (blockBytes long). Throws Failure with libtiff's reason: Truncated for data cut short,
    // Corrupt for data the codec refuses or warns of (a line of the wrong length, data that
    // ends before the strip's rows).
    void decodeBlock(std::uint32_t block, std::uint8_t* out, std::size_t size);

    // Throws Failure(reason, "TIFF: <what>: <libtiff's error>"), Truncated instead where
    // libtiff read past the end of the bytes.
    [[noreturn]] void fail(Reason reason, const std::string& what) const;

  private:
    std::unique_ptr<Log> log_;
    ::tiff* tiff_ = nullptr;
};

// Whether the bytes start as a TIFF or BigTIFF file does, in either byte order.
bool hasSignature(std::span<const std::uint8_t> bytes);

}  // namespace fv::tiff
