// PDF writer: the header, then images (each with its length object, and the ICC profiles they
// carry, each once) and pages (a content stream and a page object) as they are appended, then
// the page tree, catalog, information, xref table and trailer. The container is written here,
// not by a library: see docs/formats/pdf.md for why.
#include "image/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "common/decimal.h"
#include "common/failure.h"
#include "common/utf.h"
#include "image/byte_order.h"

namespace fv {
namespace {

// Objects 1 to 3 are written last but numbered first, so that every page can name its parent.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;
constexpr int kFirstFree = 4;
// A cross-reference entry holds ten digits of offset.
constexpr std::uint64_t kMaxOffset = 9'999'999'999;
// A page size in points is written in units of 1/1000000 pt, far below any printer's dot, and
// close enough to the exact size that six significant digits show it.
constexpr std::int64_t kPointDecimals = 6;
constexpr std::int64_t kPointUnits = 1'000'000;
// Kids per line of the page tree and palette entries per line of an indexed colour space,
// keeping lines short for whoever reads the file.
constexpr int kKidsPerLine = 8;
constexpr std::size_t kEntriesPerLine = 16;
// Every edge of a drawing step is moved this far into its area (1/256 pixel). A renderer that
// takes the pixels whose area an edge reaches into (pdftoppm widens an image by one pixel at
// an edge that lands exactly on a pixel boundary) then paints exactly the step's pixels,
// whatever error its arithmetic adds to the exact boundary; the edges stay exact binary
// fractions. Printed, 1/256 of a pixel is nothing.
constexpr std::int64_t kInset = 1;
constexpr std::int64_t kSubpixels = 256;
// The marks' line width in points: a hairline that every printer still prints.
constexpr double kMarkLinePoints = 0.25;

// The header's second line: a comment of bytes above 127 marks the file as binary.
constexpr std::string_view kHeader = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

std::string integer(std::uint64_t v) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

std::string signedInteger(std::int64_t v) {
    return v < 0 ? "-" + integer(static_cast<std::uint64_t>(-v)) : integer(v);
}

// "N 0 R": a reference to object N.
std::string ref(int number) {
    return integer(static_cast<std::uint64_t>(number)) + " 0 R";
}

// A non-negative number of millionths as a decimal, trailing zeros dropped.
std::string millionths(std::int64_t units) {
    std::string fraction = integer(static_cast<std::uint64_t>(units % kPointUnits));
    fraction.insert(0, static_cast<std::size_t>(kPointDecimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string whole = integer(static_cast<std::uint64_t>(units / kPointUnits));
    return fraction.empty() ? whole : whole + "." + fraction;
}

// pixels x 72 / (dpi x unit) in six decimals, the largest such number strictly below the exact
// size: a renderer at `dpi` that rounds the page up to whole pixels (after parsing the number
// with an error of its own) then gets exactly `pixels`, and so does one that rounds to nearest.
std::string pageUnits(std::int32_t pixels, int dpi, std::int64_t unit) {
    return millionths((std::int64_t{pixels} * 72 * kPointUnits - 1) / (dpi * unit));
}

// A real number in fixed notation (PDF has no exponents), at most `decimals` decimals.
std::string real(double v, int decimals) {
    return decimalText(v, decimals);
}

// v / 256 exactly: at most eight decimals.
std::string subpixels(std::int64_t v) {
    const bool negative = v < 0;
    const std::uint64_t a = static_cast<std::uint64_t>(negative ? -v : v);
    std::string text = integer(a / kSubpixels);
    if (const std::uint64_t f = a % kSubpixels; f != 0) {
        std::string fraction = integer(f * 390625);  // 1/256 = 0.00390625
        fraction.insert(0, 8 - fraction.size(), '0');
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return negative ? "-" + text : text;
}

// "x y w h" of a rectangle of pixels, each edge kInset inside it.
std::string insetRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return subpixels(x * kSubpixels + kInset) + " " + subpixels(y * kSubpixels + kInset) + " " +
           subpixels(w * kSubpixels - 2 * kInset) + " " + subpixels(h * kSubpixels - 2 * kInset);
}

char hexDigit(unsigned v) {
    return "0123456789ABCDEF"[v & 15];
}

void appendHex(std::string& out, std::uint8_t byte) {
    out += hexDigit(byte >> 4);
    out += hexDigit(byte);
}

// The next code point of `s` from `at`, moving `at` past it; U+FFFD for one byte that does not
// start a well-formed sequence (overlong forms and surrogates included).
char32_t nextCodePoint(std::string_view s, std::size_t& at) {
    constexpr char32_t kReplacement = 0xFFFD;
    const Utf8Sequence sequence = utf8SequenceAt(s, at);
    if (sequence.length == 0) {
        ++at;
        return kReplacement;
    }
    at += sequence.length;
    return sequence.code;
}

void appendUtf16Unit(std::string& out, char32_t unit) {
    appendHex(out, static_cast<std::uint8_t>(unit >> 8));
    appendHex(out, static_cast<std::uint8_t>(unit));
}

const char* deviceSpace(PdfColors colors) {
    switch (colors) {
        case PdfColors::Gray:
            return "/DeviceGray";
        case PdfColors::Cmyk:
            return "/DeviceCMYK";
        default:
            return "/DeviceRGB";
    }
}

// Two independent checks and the size: profiles with the same key are the same profile.
std::string profileKey(const std::vector<std::uint8_t>& profile) {
    std::uint64_t fnv = 14695981039346656037ull;
    for (const std::uint8_t b : profile) fnv = (fnv ^ b) * 1099511628211ull;
    const uLong crc = crc32_z(0, profile.data(), profile.size());
    return integer(profile.size()) + ":" + integer(fnv) + ":" + integer(crc);
}

void checkImage(const PdfImage& image) {
    const int bits = image.bitsPerComponent;
    const bool sizeOk = image.width > 0 && image.height > 0;
    const bool bitsOk = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    const bool paletteOk =
        image.palette.empty() ||
        (image.colors == PdfColors::Rgb && image.encoding == PdfEncoding::PngRows &&
         image.palette.size() == std::size_t{1} << bits);
    const bool dctOk = image.encoding != PdfEncoding::Dct || (bits == 8 && image.palette.empty());
    const bool ccittOk = image.encoding != PdfEncoding::Ccitt ||
                         (bits == 1 && image.palette.empty() && image.colors == PdfColors::Gray);
    const bool tiffRowsOk =
        image.encoding != PdfEncoding::TiffRows || (bits == 8 && image.palette.empty());
    const bool profileOk = image.iccProfile.empty() ||
                           iccProfileComponents(image.iccProfile) == componentsOf(image.colors);
    const std::size_t keyValues = image.palette.empty() ? componentsOf(image.colors) : 1;
    const bool keyOk = image.colourKey.empty() ||
                       (image.colourKey.size() == keyValues &&
                        std::all_of(image.colourKey.begin(), image.colourKey.end(),
                                    [bits](std::uint16_t v) { return v < (1u << bits); }));
    if (!sizeOk || !bitsOk || !paletteOk || !dctOk || !ccittOk || !tiffRowsOk || !profileOk ||
        !keyOk)
        throw Failure(Reason::Unsupported, "PDF: bad image format");
}

// The smallest whole user unit that brings the larger side within 14,400 units.
std::int64_t userUnit(double widthPoints, double heightPoints) {
    const double larger = std::max(widthPoints, heightPoints);
    if (larger <= kPdfMaxUnits) return 1;
    return static_cast<std::int64_t>(std::ceil(larger / kPdfMaxUnits));
}

// A line in the page's own space (points, y up).
std::string line(double x0, double y0, double x1, double y1) {
    return real(x0, 4) + " " + real(y0, 4) + " m " + real(x1, 4) + " " + real(y1, 4) + " l\n";
}

// Crop marks at the four corners of the drawing (left, bottom, right, top in points) along its
// edges, and fold marks above and below it at `fold`, all `m.gap` away from it.
std::string marks(double left, double bottom, double right, double top, double fold,
                  const PdfSheet::Marks& m, double unit) {
    const double gap = m.gap / unit;
    const double end = gap + m.length / unit;
    std::string s = "q 0 G " + real(kMarkLinePoints / unit, 6) + " w\n";
    for (const double x : {left, right}) {
        const double out = x == left ? -1 : 1;
        for (const double y : {bottom, top}) {
            const double up = y == bottom ? -1 : 1;
            s += line(x + out * gap, y, x + out * end, y);
            s += line(x, y + up * gap, x, y + up * end);
        }
    }
    s += line(fold, top + gap, fold, top + end);
    s += line(fold, bottom - gap, fold, bottom - end);
    return s + "S Q\n";
}

// "r g b rg x y w h re f": an area of pixels filled with a colour.
std::string fillOf(const PdfRect& a, Rgb colour) {
    return real(colour.r / 255.0, 6) + " " + real(colour.g / 255.0, 6) + " " +
           real(colour.b / 255.0, 6) + " rg " + insetRect(a.x, a.y, a.width, a.height) + " re f\n";
}

}  // namespace

PdfWriter::Placement PdfWriter::placementOf(const PdfPage& page) {
    // The page's box and the matrix from the drawing's pixels (row 0 at the top) to it.
    const double pointsPerPixel = 72.0 / page.dpi;
    double widthPoints = page.width * pointsPerPixel, heightPoints = page.height * pointsPerPixel;
    if (page.sheet) {
        widthPoints = page.sheet->width;
        heightPoints = page.sheet->height;
    }
    Placement placed;
    placed.unit = userUnit(widthPoints, heightPoints);
    const auto u = static_cast<double>(placed.unit);
    if (!page.sheet) {
        const std::string w = pageUnits(page.width, page.dpi, placed.unit);
        const std::string h = pageUnits(page.height, page.dpi, placed.unit);
        placed.box = "[0 0 " + w + " " + h + "]";
        placed.scale = pointsPerPixel / u;
        // The flip's translation is the box's own height, so the page's top row is row 0
        // exactly in any renderer's arithmetic.
        placed.matrix =
            real(placed.scale, 12) + " 0 0 -" + real(placed.scale, 12) + " 0 " + h + " cm\n";
        return placed;
    }
    // Centred on the sheet.
    placed.scale = pointsPerPixel * page.sheet->scale / u;
    const double w = widthPoints / u, h = heightPoints / u;
    placed.left = (w - page.width * placed.scale) / 2;
    placed.bottom = (h - page.height * placed.scale) / 2;
    placed.box = "[0 0 " + real(w, 6) + " " + real(h, 6) + "]";
    placed.matrix = real(placed.scale, 12) + " 0 0 -" + real(placed.scale, 12) + " " +
                    real(placed.left, 6) + " " + real(h - placed.bottom, 6) + " cm\n";
    return placed;
}

std::string PdfWriter::marksOf(const PdfPage& page, const Placement& placed) {
    const double left = placed.left, bottom = placed.bottom, scale = placed.scale;
    return marks(left, bottom, left + page.width * scale, bottom + page.height * scale,
                 left + page.sheet->marks->foldX * scale, *page.sheet->marks,
                 static_cast<double>(placed.unit));
}

int iccProfileComponents(std::span<const std::uint8_t> profile) {
    // The header is 128 bytes: its size first, the colour space's signature at 16, 'acsp' at
    // 36; the tag count follows it, then 12 bytes a tag (signature, offset, size).
    constexpr std::size_t kHeader = 128, kTagEntry = 12;
    if (profile.size() < kHeader + 4) return 0;
    const auto text = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(profile.data()) + at, 4);
    };
    const auto word = [&](std::size_t at) { return be32(profile.data() + at); };
    if (word(0) != profile.size() || text(36) != "acsp") return 0;
    const std::uint64_t tags = word(kHeader);
    if (tags == 0 || tags > (profile.size() - kHeader - 4) / kTagEntry) return 0;
    for (std::uint64_t i = 0; i < tags; ++i) {
        const std::size_t entry = kHeader + 4 + static_cast<std::size_t>(i) * kTagEntry;
        const std::uint64_t offset = word(entry + 4), size = word(entry + 8);
        if (offset < kHeader || offset + size > profile.size()) return 0;
    }
    if (text(16) == "GRAY") return 1;
    if (text(16) == "RGB ") return 3;
    if (text(16) == "CMYK") return 4;
    return 0;
}

int componentsOf(PdfColors colors) {
    switch (colors) {
        case PdfColors::Gray:
            return 1;
        case PdfColors::Cmyk:
            return 4;
        default:
            return 3;
    }
}

bool pdfPageFits(double widthPoints, double heightPoints) {
    const auto unit = static_cast<double>(userUnit(widthPoints, heightPoints));
    // Strictly above: a side of exactly 3 units is written just below it (see pageUnits).
    return std::min(widthPoints, heightPoints) / unit > kPdfMinUnits;
}

PdfImage pdfImageOf(const PngImageFormat& format) {
    PdfImage image;
    image.width = format.width;
    image.height = format.height;
    image.encoding = PdfEncoding::PngRows;
    image.bitsPerComponent = format.bitDepth;
    if (!format.palette) return image;
    // A grey ramp of the bit depth's every level is the grey the samples already are.
    const std::size_t levels = std::size_t{1} << format.bitDepth;
    bool ramp = format.colors.size() == levels;
    for (std::size_t i = 0; ramp && i < levels; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (levels - 1));
        ramp = format.colors[i] == Rgb{v, v, v};
    }
    image.colors = ramp ? PdfColors::Gray : PdfColors::Rgb;
    if (!ramp) image.palette = format.colors;
    return image;
}

std::vector<std::uint16_t> colourKeyOf(const PngImageFormat& format) {
    if (format.transparentColor)
        return {format.transparentColor->r, format.transparentColor->g, format.transparentColor->b};
    if (format.transparentIndex) return {static_cast<std::uint16_t>(*format.transparentIndex)};
    return {};
}

std::string pdfTextString(std::string_view utf8) {
    bool printable = true;
    for (const char c : utf8) printable = printable && c >= 0x20 && c <= 0x7E;
    if (printable) {
        std::string literal = "(";
        for (const char c : utf8) {
            if (c == '\\' || c == '(' || c == ')') literal += '\\';
            literal += c;
        }
        return literal + ")";
    }
    std::string hex = "<FEFF";
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, at);
        if (cp < 0x10000) {
            appendUtf16Unit(hex, cp);
        } else {
            appendUtf16Unit(hex, 0xD800 + ((cp - 0x10000) >> 10));
            appendUtf16Unit(hex, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return hex + ">";
}

PdfWriter::PdfWriter(ByteSink sink, PdfInfo info)
    : sink_(std::move(sink)), info_(std::move(info)), offsets_(kFirstFree, 0) {
    put(kHeader);
}

void PdfWriter::enter() {
    if (broken_) throw Failure(Reason::FileWrite, "PDF: the file is incomplete after a failure");
    if (finished_) throw Failure(Reason::Unsupported, "PDF: the file is already finished");
    // Cleared again only by a call that completes.
    broken_ = true;
}

void PdfWriter::put(std::string_view text) {
    putBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void PdfWriter::putBytes(const std::uint8_t* data, std::size_t size) {
    sink_(data, size);
    written_ += size;
}

int PdfWriter::newObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

void PdfWriter::beginObject(int number) {
    if (written_ > kMaxOffset) throw Failure(Reason::TooLarge, "PDF: file too large");
    offsets_[static_cast<std::size_t>(number)] = written_;
    put(integer(static_cast<std::uint64_t>(number)) + " 0 obj\n");
}

void PdfWriter::endObject() {
    put("\nendobj\n");
}

int PdfWriter::iccObject(const std::vector<std::uint8_t>& profile, PdfColors colors) {
    const std::string key = profileKey(profile);
    if (const auto it = profiles_.find(key); it != profiles_.end()) return it->second;
    const int object = newObject();
    beginObject(object);
    put("<< /N " + integer(static_cast<std::uint64_t>(componentsOf(colors))) + " /Alternate " +
        deviceSpace(colors) + " /Length " + integer(profile.size()) + " >>\nstream\n");
    putBytes(profile.data(), profile.size());
    put("\nendstream");
    endObject();
    profiles_.emplace(key, object);
    return object;
}

int PdfWriter::addImage(const PdfImage& image, const PdfImageData& data) {
    checkImage(image);
    enter();
    // A profile's stream is named through an ICCBased array: a reader takes a bare stream for
    // no colour space at all.
    std::string space = image.iccProfile.empty()
                            ? deviceSpace(image.colors)
                            : "[/ICCBased " + ref(iccObject(image.iccProfile, image.colors)) + "]";
    if (!image.palette.empty()) {
        std::string table = "[/Indexed " + space + " " + integer(image.palette.size() - 1) + " <";
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            if (i % kEntriesPerLine == 0) table += '\n';
            appendHex(table, image.palette[i].r);
            appendHex(table, image.palette[i].g);
            appendHex(table, image.palette[i].b);
        }
        space = table + "\n>]";
    }
    const std::string columns = integer(static_cast<std::uint64_t>(image.width));
    const std::string bits = integer(static_cast<std::uint64_t>(image.bitsPerComponent));
    std::string filter;
    if (image.encoding == PdfEncoding::Dct) {
        filter = "/Filter /DCTDecode";
        if (image.untransformedRgb) filter += " /DecodeParms << /ColorTransform 0 >>";
    } else if (image.encoding == PdfEncoding::Ccitt) {
        const PdfCcitt& c = image.ccitt;
        filter = "/Filter /CCITTFaxDecode /DecodeParms << /K " + std::to_string(c.k) +
                 " /Columns " + columns + " /Rows " +
                 integer(static_cast<std::uint64_t>(image.height)) +
                 (c.blackIs1 ? " /BlackIs1 true" : "") +
                 (c.encodedByteAlign ? " /EncodedByteAlign true" : "") + " >>";
    } else if (image.encoding == PdfEncoding::TiffRows) {
        using Compression = PdfTiffRows::Compression;
        const PdfTiffRows& t = image.tiffRows;
        const std::string predictor = t.predictor ? " /DecodeParms << /Predictor 2 /Colors " +
                                                        std::to_string(componentsOf(image.colors)) +
                                                        " /BitsPerComponent " + bits +
                                                        " /Columns " + columns + " >>"
                                                  : "";
        if (t.compression == Compression::Deflate) filter = "/Filter /FlateDecode" + predictor;
        if (t.compression == Compression::Lzw) filter = "/Filter /LZWDecode" + predictor;
    } else {
        const int colours = image.palette.empty() ? componentsOf(image.colors) : 1;
        filter = "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
                 integer(static_cast<std::uint64_t>(colours)) + " /BitsPerComponent " + bits +
                 " /Columns " + columns + " >>";
    }
    const int xobject = newObject(), length = newObject();
    beginObject(xobject);
    std::string mask;
    for (const std::uint16_t v : image.colourKey)
        mask += (mask.empty() ? "" : " ") + integer(v) + " " + integer(v);
    if (!mask.empty()) mask = "\n/Mask [" + mask + "]";
    put("<< /Type /XObject /Subtype /Image /Width " + columns + " /Height " +
        integer(static_cast<std::uint64_t>(image.height)) + " /BitsPerComponent " + bits +
        "\n/ColorSpace " + space + (image.invertedCmyk ? "\n/Decode [1 0 1 0 1 0 1 0]" : "") +
        mask + (filter.empty() ? "" : "\n" + filter) + "\n/Length " + ref(length) +
        " >>\nstream\n");
    const std::uint64_t start = written_;
    data([this](const std::uint8_t* bytes, std::size_t size) { putBytes(bytes, size); });
    const std::uint64_t dataSize = written_ - start;
    put("\nendstream");
    endObject();

    beginObject(length);
    put(integer(dataSize));
    endObject();

    images_.push_back({xobject, image.width, image.height});
    broken_ = false;
    return static_cast<int>(images_.size() - 1);
}

void PdfWriter::appendPage(const PdfPage& page) {
    checkPage(page);
    const Placement placed = placementOf(page);
    std::vector<int> used;
    std::string content = "q\n" + placed.matrix + drawingOf(page, used) + "Q\n";
    if (page.sheet && page.sheet->marks) content += marksOf(page, placed);
    putPage(content, used, placed);
}

void PdfWriter::checkPage(const PdfPage& page) const {
    const bool drawingOk = page.dpi >= 1 && page.width > 0 && page.height > 0;
    const bool sheetOk = !page.sheet || (page.sheet->width > 0 && page.sheet->height > 0 &&
                                         page.sheet->scale > 0 && page.sheet->scale <= 1);
    bool stepsOk = true;
    for (const PdfStep& step : page.steps)
        stepsOk =
            stepsOk && (step.kind == PdfStep::Kind::Fill ||
                        (step.image >= 0 && static_cast<std::size_t>(step.image) < images_.size()));
    if (!drawingOk || !sheetOk || !stepsOk) throw Failure(Reason::Unsupported, "PDF: bad page");
}

std::string PdfWriter::drawingOf(const PdfPage& page, std::vector<int>& used) const {
    std::string content;
    std::set<int> images;
    for (const PdfStep& step : page.steps) {
        const PdfRect& a = step.area;
        if (a.width <= 0 || a.height <= 0) continue;
        if (step.kind == PdfStep::Kind::Fill) {
            content += fillOf(a, step.colour);
            continue;
        }
        const PlacedImage& image = images_[static_cast<std::size_t>(step.image)];
        images.insert(image.object);
        content += "q ";
        // A clip only where the image reaches beyond its area.
        if (step.x < a.x || step.y < a.y ||
            std::int64_t{step.x} + image.width > std::int64_t{a.x} + a.width ||
            std::int64_t{step.y} + image.height > std::int64_t{a.y} + a.height)
            content += insetRect(a.x, a.y, a.width, a.height) + " re W n ";
        // The unit square's top row is the image's first: flipped back into the drawing.
        content += subpixels(std::int64_t{image.width} * kSubpixels - 2 * kInset) + " 0 0 -" +
                   subpixels(std::int64_t{image.height} * kSubpixels - 2 * kInset) + " " +
                   subpixels(std::int64_t{step.x} * kSubpixels + kInset) + " " +
                   subpixels((std::int64_t{step.y} + image.height) * kSubpixels - kInset) +
                   " cm /Im" + integer(static_cast<std::uint64_t>(image.object)) + " Do Q\n";
    }
    used.assign(images.begin(), images.end());
    return content;
}

void PdfWriter::putPage(const std::string& content, const std::vector<int>& used,
                        const Placement& placed) {
    enter();
    const int contents = newObject(), pageObject = newObject();
    beginObject(contents);
    put("<< /Length " + integer(content.size()) + " >>\nstream\n" + content + "\nendstream");
    endObject();
    std::string resources;
    for (const int object : used)
        resources += " /Im" + integer(static_cast<std::uint64_t>(object)) + " " + ref(object);
    beginObject(pageObject);
    put("<< /Type /Page /Parent " + ref(kPages) + " /MediaBox " + placed.box +
        (placed.unit > 1 ? " /UserUnit " + integer(static_cast<std::uint64_t>(placed.unit)) : "") +
        "\n/Resources << /XObject <<" + resources + " >> >> /Contents " + ref(contents) + " >>");
    endObject();
    pages_.push_back(pageObject);
    broken_ = false;
}

void PdfWriter::finish() {
    enter();
    if (pages_.empty()) {
        broken_ = false;
        throw Failure(Reason::Unsupported, "PDF: a document needs at least one page");
    }

    beginObject(kPages);
    put("<< /Type /Pages /Count " + integer(pages_.size()) + " /Kids [");
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        put(i % kKidsPerLine == 0 ? "\n" : " ");
        put(ref(pages_[i]));
    }
    put("\n] >>");
    endObject();

    // What a folded booklet needs from the printer: both sides, the sheet turned over its
    // short edge, and every page at its own size.
    beginObject(kCatalog);
    put("<< /Type /Catalog /Pages " + ref(kPages) +
        "\n/ViewerPreferences << /Duplex /DuplexFlipShortEdge "
        "/PrintScaling /None >> >>");
    endObject();

    beginObject(kInfo);
    put("<< ");
    if (!info_.title.empty()) put("/Title " + pdfTextString(info_.title) + "\n");
    put("/Producer " + pdfTextString(info_.producer) + " >>");
    endObject();

    const std::uint64_t xref = written_;
    if (xref > kMaxOffset) throw Failure(Reason::TooLarge, "PDF: file too large");
    put("xref\n0 " + integer(offsets_.size()) + "\n0000000000 65535 f \n");
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        put(std::string_view(entry, 20));
    }
    put("trailer\n<< /Size " + integer(offsets_.size()) + " /Root " + ref(kCatalog) + " /Info " +
        ref(kInfo) + " >>\n");
    put("startxref\n" + integer(xref) + "\n%%EOF\n");

    finished_ = true;
    broken_ = false;
}

}  // namespace fv
