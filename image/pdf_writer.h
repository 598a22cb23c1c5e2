// PDF writer: images written once each as they come (their own encoded data, a JPEG's bytes or
// PNG-predicted zlib rows), and pages that draw them at their pixel size with filled areas
// around them, written front to back into a sink (format notes: docs/formats/pdf.md). No text,
// fonts, encryption, object streams or incremental updates; nothing of spreads or runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/bitmap.h"
#include "image/png_writer.h"
#include "image/sink.h"

namespace fv {

struct PdfInfo {
    std::string title;  // UTF-8; empty: no /Title
    std::string producer = "Folivane";
};

// The device colour family of an image's samples (or of its palette's entries).
enum class PdfColors { Gray, Rgb, Cmyk };
int componentsOf(PdfColors colors);

enum class PdfEncoding {
    Dct,       // a JPEG file's bytes as they are
    PngRows,   // a zlib stream of rows each led by a PNG filter byte, as in IDAT
    Ccitt,     // CCITT Group 3 or Group 4 fax data of a 1-bit grey image, as a TIFF holds it
    TiffRows,  // rows of 8-bit samples as a TIFF strip holds them (see PdfTiffRows)
};

// How TiffRows data is coded: the rows as they are, or one zlib or LZW stream of them, with or
// without the horizontal predictor (each sample the difference from the one to its left).
struct PdfTiffRows {
    enum class Compression { None, Deflate, Lzw };
    Compression compression = Compression::None;
    bool predictor = false;
};

// How CCITT data is coded, as the CCITTFaxDecode filter's parameters say it.
struct PdfCcitt {
    int k = -1;                     // -1: Group 4; 0: Group 3, 1-D; above 0: Group 3, 2-D
    bool blackIs1 = false;          // 1 bits are black (a black-is-zero TIFF's data)
    bool encodedByteAlign = false;  // every line (or EOL) ends on a byte boundary
};

// What an image's data holds.
struct PdfImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PdfEncoding encoding = PdfEncoding::PngRows;
    PdfColors colors = PdfColors::Rgb;
    int bitsPerComponent = 8;  // 1, 2, 4 or 8
    // Not empty: each sample is an index into these 2^bitsPerComponent colours.
    std::vector<Rgb> palette;
    bool invertedCmyk = false;      // Adobe's CMYK JPEG: a sample of 0 is full ink
    bool untransformedRgb = false;  // a JPEG of red, green and blue components, not YCbCr
    PdfCcitt ccitt;                 // Ccitt
    PdfTiffRows tiffRows;           // TiffRows
    // An ICC profile of the samples' colours (of the palette's for an indexed image), with as
    // many components as `colors`; empty: the device space.
    std::vector<std::uint8_t> iccProfile;
    // A colour-key mask: samples equal to these (one value a component; one index for an
    // indexed image) are not painted, so the paper shows, as where a PNG's tRNS colour makes
    // pixels transparent. Empty: every sample is painted.
    std::vector<std::uint16_t> colourKey;
};

// A page file's own encoded data that a PDF carries as it is: the image it holds and the
// pieces of the file's bytes that make its data, in order (a JPEG's whole file, a PNG's IDAT
// data). The pieces point into the file's bytes.
struct PdfPassThrough {
    PdfImage image;
    std::vector<std::span<const std::uint8_t>> data;
    // The file holds an ICC profile that the image does not carry: not sound, of another number
    // of components, or larger than kMaxProfileBytes (see iccProfileComponents).
    bool profileLeftOut = false;
};

// Hands an image's data to the sink it is given, in order, in pieces of any size. Throws.
using PdfImageData = std::function<void(const ByteSink& sink)>;

// A rectangle of a page's drawing, in pixels, row 0 at the top.
struct PdfRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One step of a page's drawing; later steps paint over earlier ones.
struct PdfStep {
    enum class Kind { Fill, Image };
    Kind kind = Kind::Fill;
    PdfRect area;   // Fill: the area filled; Image: the only area the image paints
    Rgb colour;     // Fill
    int image = 0;  // Image: what addImage returned; drawn at its pixel size, top-left at (x, y)
    std::int32_t x = 0;
    std::int32_t y = 0;

    static PdfStep fill(PdfRect area, Rgb colour) { return {Kind::Fill, area, colour, 0, 0, 0}; }
    static PdfStep draw(int image, std::int32_t x, std::int32_t y, PdfRect clip) {
        return {Kind::Image, clip, {}, image, x, y};
    }
};

// The paper a page is centred on, worked out by its caller: its size in points, already turned
// to the drawing, and the factor the drawing is scaled by.
struct PdfSheet {
    double width = 0;
    double height = 0;
    double scale = 1;  // 0 < scale <= 1
    // Crop marks at the drawing's corners and fold marks above and below column `foldX`, `gap`
    // points away from the drawing and `length` points long.
    struct Marks {
        double gap = 0;
        double length = 0;
        double foldX = 0;
    };
    std::optional<Marks> marks;
};

// A page: a drawing of width x height pixels at `dpi`, either the page itself (its size the
// drawing's, to the pixel) or centred on a sheet.
struct PdfPage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int dpi = 300;
    std::vector<PdfStep> steps;
    std::optional<PdfSheet> sheet;
};

// Writes a PDF 1.7 file to a sink as images and pages are appended:
//
//     PdfWriter pdf(sink, {"title"});
//     const int left = pdf.addImage(leftImage, leftData);    // written here
//     pdf.appendPage(page);                                   // steps name `left`
//     pdf.finish();
//
// Nothing is held but one offset per object, the page objects' numbers and one key per
// distinct ICC profile, so a book of any size passes through in the memory of one page's
// description. After a Failure thrown from any call (the sink's or the image data's included)
// the file is incomplete and the writer refuses every further call; the caller discards what
// it wrote.
class PdfWriter {
  public:
    // Writes the header at once.
    PdfWriter(ByteSink sink, PdfInfo info);
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes one image and returns the number that pages draw it by. Its ICC profile is written
    // once for all images that carry the same one. Throws Failure(Unsupported) for an image the
    // format cannot describe (no pixels, a palette of the wrong size, a profile of another
    // number of components).
    int addImage(const PdfImage& image, const PdfImageData& data);

    // Appends one page. Throws Failure(Unsupported) for a dpi below 1, an empty drawing, an
    // image number addImage did not give, a sheet without a positive size or a scale outside
    // (0, 1]. A page larger than 14,400 units a side gets a /UserUnit that brings it within;
    // a page below 3 units is written as it is (its caller refuses it: see pdfPageFits).
    void appendPage(const PdfPage& page);

    // Writes the page tree, catalog, document information, cross-reference table and trailer.
    // Throws Failure(Unsupported) when no page was appended. Nothing may follow.
    void finish();

    int pageCount() const { return static_cast<int>(pages_.size()); }
    std::uint64_t bytesWritten() const { return written_; }

  private:
    // Where a page's drawing lies: the page's box and user unit, the matrix from the drawing's
    // pixels (row 0 at the top) to the page, and the drawing's corner and scale in its units.
    struct Placement {
        std::string box;
        std::int64_t unit = 1;
        std::string matrix;
        double left = 0, bottom = 0, scale = 1;
    };
    static Placement placementOf(const PdfPage& page);
    static std::string marksOf(const PdfPage& page, const Placement& placed);
    void checkPage(const PdfPage& page) const;
    // The page's steps as content operators; `used` gets the objects of the images it draws.
    std::string drawingOf(const PdfPage& page, std::vector<int>& used) const;
    void putPage(const std::string& content, const std::vector<int>& used, const Placement& placed);

    void put(std::string_view text);
    void putBytes(const std::uint8_t* data, std::size_t size);
    int newObject();
    void beginObject(int number);
    void endObject();
    void enter();
    int iccObject(const std::vector<std::uint8_t>& profile, PdfColors colors);

    ByteSink sink_;
    PdfInfo info_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // by object number; [0] unused
    std::vector<int> pages_;              // the page objects' numbers
    struct PlacedImage {
        int object;
        std::int32_t width, height;
    };
    std::vector<PlacedImage> images_;                // by addImage's number
    std::unordered_map<std::string, int> profiles_;  // a profile's key to its object
    bool finished_ = false;
    bool broken_ = false;
};

// PDF's limits on a page's side, in units of its user space (1/72 inch, times /UserUnit).
inline constexpr double kPdfMinUnits = 3;
inline constexpr double kPdfMaxUnits = 14400;

// Whether a page of `widthPoints` x `heightPoints` at its own size can be written within
// PDF's limits: with a /UserUnit where a side is above 14,400 units, both sides must then
// still be above 3 units (a side is written a millionth below its exact size).
bool pdfPageFits(double widthPoints, double heightPoints);

// The components of the colour space a sound ICC profile's header names (GRAY 1, RGB 3,
// CMYK 4). 0 for any other space, and for a profile that is not sound: its header's size
// other than its length, no 'acsp' signature, no tag, or a tag table or tag reaching past its
// end (a reader that meets such a profile may refuse the whole image).
int iccProfileComponents(std::span<const std::uint8_t> profile);

// The largest ICC profile a page carries into the PDF: print profiles stay well below it; a
// larger one is left out (the page keeps its device colours) rather than held in memory.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;

// The PDF image of PNG image data as writePngImageData makes it: truecolour as RGB, a palette
// as an indexed space, a palette that is the grey ramp of its bit depth as grey. The format's
// transparent colour or index is not made a mask (see PdfImage::colourKey and
// colourKeyOf).
PdfImage pdfImageOf(const PngImageFormat& format);

// The colour key of PNG image data as writePngImageData makes it: its transparent colour's
// red, green and blue, or its transparent index; empty when it has neither.
std::vector<std::uint16_t> colourKeyOf(const PngImageFormat& format);

// `utf8` as a PDF text string token: printable ASCII as a literal string "(...)" with "\",
// "(" and ")" escaped; anything else as UTF-16BE with a byte order mark, in a hex string
// "<FEFF...>". Bytes that are not UTF-8 become U+FFFD.
std::string pdfTextString(std::string_view utf8);

}  // namespace fv
