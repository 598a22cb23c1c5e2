// The TIFF pass-through probe: see tiff_probe.h.
#include "image/tiff_probe.h"

#include <tiffio.h>

#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/tiff_file.h"

namespace fv {
namespace {

// Rows decoded between two questions to the run's stop.
constexpr std::uint32_t kRowsPerStopCheck = 64;

// libtiff's fax decoder hands each decoded row to a fill function as its runs. The check needs
// the decoding (every code read, every row's length and end checked, libtiff's errors and
// warnings) but not the row's bits: setting bits is about a third of the decoder's time.
void skipRuns(unsigned char*, std::uint32_t*, std::uint32_t*, std::uint32_t) {}

// Whether the image is one block: one strip of every row, or one tile the image's size (a
// larger tile codes columns or rows beyond the image, which the PDF would draw).
bool oneBlock(TIFF* t, const tiff::Image& im) {
    if (im.tiled)
        return TIFFNumberOfTiles(t) == 1 && im.blockWidth == im.width &&
               im.blockHeight == im.height;
    return TIFFNumberOfStrips(t) == 1 && im.rowsPerStrip == im.height;
}

// A fax-coded 1-bit image's parameters; nothing where the data cannot go as it is.
std::optional<PdfImage> faxImage(TIFF* t, const tiff::Image& im) {
    if (!oneBlock(t, im)) return std::nullopt;
    PdfCcitt ccitt;
    std::uint32_t options = 0;
    if (im.compression == COMPRESSION_CCITTFAX4) {
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP4OPTIONS, &options);
        if ((options & GROUP4OPT_UNCOMPRESSED) != 0) return std::nullopt;
        ccitt.k = -1;
    } else {
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP3OPTIONS, &options);
        if ((options & GROUP3OPT_UNCOMPRESSED) != 0) return std::nullopt;
        ccitt.k = (options & GROUP3OPT_2DENCODING) != 0 ? 1 : 0;
        ccitt.encodedByteAlign = (options & GROUP3OPT_FILLBITS) != 0;
    }
    // The codes' first colour is white, which a white-is-zero file's 0 bits are; a
    // black-is-zero file's first colour is black.
    ccitt.blackIs1 = !im.whiteIsZero;
    PdfImage image;
    image.encoding = PdfEncoding::Ccitt;
    image.colors = PdfColors::Gray;
    image.bitsPerComponent = 1;
    image.ccitt = ccitt;
    return image;
}

// CMYK rows as they are (any number of strips, joined), or one strip or tile of Deflate or LZW
// with or without the horizontal predictor; nothing for any other CMYK image.
std::optional<PdfImage> cmykImage(TIFF* t, const tiff::Image& im) {
    if (im.samples != 4) return std::nullopt;
    PdfTiffRows rows;
    if (im.compression != COMPRESSION_NONE) {
        if (!oneBlock(t, im)) return std::nullopt;
        switch (im.compression) {
            case COMPRESSION_ADOBE_DEFLATE:
            case COMPRESSION_DEFLATE:
                rows.compression = PdfTiffRows::Compression::Deflate;
                break;
            case COMPRESSION_LZW:
                rows.compression = PdfTiffRows::Compression::Lzw;
                break;
            default:
                return std::nullopt;
        }
        std::uint16_t predictor = PREDICTOR_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &predictor);
        if (predictor != PREDICTOR_NONE && predictor != PREDICTOR_HORIZONTAL) return std::nullopt;
        rows.predictor = predictor == PREDICTOR_HORIZONTAL;
    } else if (im.tiled && !oneBlock(t, im)) {
        return std::nullopt;
    }
    PdfImage image;
    image.encoding = PdfEncoding::TiffRows;
    image.colors = PdfColors::Cmyk;
    image.bitsPerComponent = 8;
    image.tiffRows = rows;
    return image;
}

}  // namespace

std::optional<PdfPassThrough> tiffForPdf(std::span<const std::uint8_t> bytes,
                                         const StopQuery& stop) {
    tiff::File file(bytes, kMaxPixelBytes, tiff::Bytes::WholeFile);
    const tiff::Image im = file.image(kMaxPixelBytes);
    TIFF* t = file.get();
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    if (im.turned() || fillOrder != FILLORDER_MSB2LSB) return std::nullopt;
    const bool fax =
        im.compression == COMPRESSION_CCITTFAX3 || im.compression == COMPRESSION_CCITTFAX4;
    std::optional<PdfImage> image;
    if (im.kind == tiff::Kind::Bilevel && fax) image = faxImage(t, im);
    if (im.kind == tiff::Kind::Cmyk) image = cmykImage(t, im);
    if (!image) return std::nullopt;

    // Decoded once to check it, as the reader would: data that ends before the image's rows,
    // or lines of the wrong length, fail here as they would there.
    if (fax) TIFFSetField(t, TIFFTAG_FAXFILLFUNC, &skipRuns);
    {
        std::vector<std::uint8_t> block(im.blockBytes);
        const std::uint32_t blocks = im.tiled ? 1 : im.height;
        for (std::uint32_t b = 0; b < blocks; ++b) {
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
    PdfPassThrough own;
    own.image = std::move(*image);
    own.image.width = static_cast<std::int32_t>(im.width);
    own.image.height = static_cast<std::int32_t>(im.height);
    const bool asRows = im.compression == COMPRESSION_NONE;
    const std::uint32_t blocks = im.tiled ? 1 : TIFFNumberOfStrips(t);
    const std::size_t rowBytes = im.blockBytes;  // a strip's row, or the one tile
    for (std::uint32_t b = 0; b < blocks; ++b) {
        // Rows as they are: exactly the strip's rows, whatever follows them in the file.
        std::uint64_t size = counts[b];
        if (asRows && !im.tiled) {
            const std::uint32_t first = b * im.rowsPerStrip;
            size = checkedMul(rowBytes, std::min(im.rowsPerStrip, im.height - first));
        }
        if (offsets[b] > bytes.size() || size > bytes.size() - offsets[b] || size == 0)
            file.fail(Reason::Truncated,
                      "the image data goes beyond the file (the file ends early)");
        own.data.push_back(
            bytes.subspan(static_cast<std::size_t>(offsets[b]), static_cast<std::size_t>(size)));
    }
    // TIFF files written before LZW was mended code it least significant bit first, which the
    // PDF's filter does not read: libtiff tells them by their first two bytes.
    if (own.image.tiffRows.compression == PdfTiffRows::Compression::Lzw) {
        const std::span<const std::uint8_t> d = own.data.front();
        if (d.size() >= 2 && d[0] == 0 && (d[1] & 1) != 0) return std::nullopt;
    }
    return own;
}

}  // namespace fv
