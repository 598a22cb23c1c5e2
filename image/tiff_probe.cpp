// The TIFF pass-through probe: see tiff_probe.h.
#include "image/tiff_probe.h"

#include <tiffio.h>

#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/tiff_file.h"

namespace fv {
namespace {

// Group 3 options: two-dimensional coding, uncompressed mode, fill bits before each EOL.
constexpr std::uint32_t kG3TwoD = GROUP3OPT_2DENCODING;
constexpr std::uint32_t kG3Uncompressed = GROUP3OPT_UNCOMPRESSED;
constexpr std::uint32_t kG3FillBits = GROUP3OPT_FILLBITS;

// Rows decoded between two questions to the run's stop.
constexpr std::uint32_t kRowsPerStopCheck = 64;

}  // namespace

std::optional<PdfPassThrough> tiffForPdf(std::span<const std::uint8_t> bytes,
                                         const StopQuery& stop) {
    tiff::File file(bytes, kMaxPixelBytes);
    const tiff::Image im = file.image(kMaxPixelBytes);
    TIFF* t = file.get();
    const bool fax =
        im.compression == COMPRESSION_CCITTFAX3 || im.compression == COMPRESSION_CCITTFAX4;
    if (im.kind != tiff::Kind::Bilevel || !fax || im.turned()) return std::nullopt;
    // One block that is the whole image: a tile larger than the image codes columns or rows
    // beyond it, which the PDF would draw.
    const std::uint32_t blocks = im.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    const bool whole = im.tiled ? im.blockWidth == im.width && im.blockHeight == im.height
                                : im.rowsPerStrip == im.height;
    if (blocks != 1 || !whole) return std::nullopt;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    if (fillOrder != FILLORDER_MSB2LSB) return std::nullopt;

    PdfCcitt ccitt;
    if (im.compression == COMPRESSION_CCITTFAX4) {
        std::uint32_t options = 0;
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP4OPTIONS, &options);
        if ((options & GROUP4OPT_UNCOMPRESSED) != 0) return std::nullopt;
        ccitt.k = -1;
    } else {
        std::uint32_t options = 0;
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP3OPTIONS, &options);
        if ((options & kG3Uncompressed) != 0) return std::nullopt;
        ccitt.k = (options & kG3TwoD) != 0 ? 1 : 0;
        ccitt.encodedByteAlign = (options & kG3FillBits) != 0;
    }
    // The codes' first colour is white, which a white-is-zero file's 0 bits are; a
    // black-is-zero file's first colour is black.
    ccitt.blackIs1 = !im.whiteIsZero;

    // Decoded once to check it, as the reader would: data that ends before the image's rows,
    // or lines of the wrong length, fail here as they would there.
    {
        std::vector<std::uint8_t> block(im.blockBytes);
        const std::uint32_t blocksDecoded = im.tiled ? 1 : im.height;
        for (std::uint32_t b = 0; b < blocksDecoded; ++b) {
            if (b % kRowsPerStopCheck == 0) throwIfStopped(stop, "TIFF");
            file.decodeBlock(b, block.data(), block.size());
        }
    }

    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    const ttag_t offsetTag = im.tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
    const ttag_t countTag = im.tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    if (TIFFGetField(t, offsetTag, &offsets) != 1 || TIFFGetField(t, countTag, &counts) != 1 ||
        offsets == nullptr || counts == nullptr)
        file.fail(Reason::Corrupt, "no image data");
    if (offsets[0] > bytes.size() || counts[0] > bytes.size() - offsets[0] || counts[0] == 0)
        file.fail(Reason::Truncated, "the image data goes beyond the file (the file ends early)");

    PdfPassThrough own;
    own.image.width = static_cast<std::int32_t>(im.width);
    own.image.height = static_cast<std::int32_t>(im.height);
    own.image.encoding = PdfEncoding::Ccitt;
    own.image.colors = PdfColors::Gray;
    own.image.bitsPerComponent = 1;
    own.image.ccitt = ccitt;
    own.data.push_back(
        bytes.subspan(static_cast<std::size_t>(offsets[0]), static_cast<std::size_t>(counts[0])));
    return own;
}

}  // namespace fv
