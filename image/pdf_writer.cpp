// PDF writer: header, then per page a page object, its content stream, the image XObject and
// the image's length, then the page tree, catalog, information, xref table and trailer. The
// container is written here, not by a library: see docs/formats/pdf.md for why.
#include "image/pdf_writer.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "common/failure.h"
#include "common/utf.h"

namespace fv {
namespace {

// Objects 1 to 3 are written last but numbered first, so that every page can name its parent.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;
constexpr int kFirstPage = 4;
// Page, content stream, image, image length.
constexpr int kObjectsPerPage = 4;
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

// The header's second line: a comment of bytes above 127 marks the file as binary.
constexpr std::string_view kHeader = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

std::string integer(std::uint64_t v) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// "N 0 R": a reference to object N.
std::string ref(int number) {
    return integer(static_cast<std::uint64_t>(number)) + " 0 R";
}

// pixels x 72 / dpi points, in six decimals, the largest such number strictly below the exact
// size: a renderer at `dpi` that rounds the page up to whole pixels (after parsing the number
// with an error of its own) then gets exactly `pixels`, and so does one that rounds to nearest.
std::string points(std::int32_t pixels, int dpi) {
    const std::int64_t units = (std::int64_t{pixels} * 72 * kPointUnits - 1) / dpi;
    std::string fraction = integer(static_cast<std::uint64_t>(units % kPointUnits));
    fraction.insert(0, static_cast<std::size_t>(kPointDecimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string whole = integer(static_cast<std::uint64_t>(units / kPointUnits));
    return fraction.empty() ? whole : whole + "." + fraction;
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

// The colour space of an image: RGB, or the palette as an indexed space over RGB.
std::string colorSpace(const PngImageFormat& image) {
    if (!image.palette) return "/DeviceRGB";
    std::string space = "[/Indexed /DeviceRGB " + integer(image.colors.size() - 1) + " <";
    for (std::size_t i = 0; i < image.colors.size(); ++i) {
        if (i % kEntriesPerLine == 0) space += '\n';
        appendHex(space, image.colors[i].r);
        appendHex(space, image.colors[i].g);
        appendHex(space, image.colors[i].b);
    }
    return space + "\n>]";
}

// The transparent colour as a colour-key mask, as tRNS marks it in a PNG of the same image:
// pixels of exactly that index or colour are not painted.
std::string colorKeyMask(const PngImageFormat& image) {
    if (const auto& i = image.transparentIndex) {
        const std::string index = integer(static_cast<std::uint64_t>(*i));
        return " /Mask [" + index + " " + index + "]";
    }
    if (const auto& c = image.transparentColor) {
        std::string mask = " /Mask [";
        for (const std::uint8_t v : {c->r, c->g, c->b}) mask += integer(v) + " " + integer(v) + " ";
        mask.back() = ']';
        return mask;
    }
    return {};
}

void checkImage(const PngImageFormat& image) {
    const bool sizeOk = image.width > 0 && image.height > 0;
    const bool depthOk =
        image.palette
            ? (image.bitDepth == 1 || image.bitDepth == 4 || image.bitDepth == 8) &&
                  image.colors.size() == std::size_t{1} << image.bitDepth &&
                  !image.transparentColor &&
                  (!image.transparentIndex ||
                   (*image.transparentIndex >= 0 &&
                    static_cast<std::size_t>(*image.transparentIndex) < image.colors.size()))
            : image.bitDepth == 8 && image.colors.empty() && !image.transparentIndex;
    if (!sizeOk || !depthOk) throw Failure(Reason::Unsupported, "PDF: bad image format");
}

}  // namespace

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
    : sink_(std::move(sink)), info_(std::move(info)), offsets_(kFirstPage, 0) {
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

void PdfWriter::beginObject(int number) {
    if (written_ > kMaxOffset) throw Failure(Reason::TooLarge, "PDF: file too large");
    offsets_[static_cast<std::size_t>(number)] = written_;
    put(integer(static_cast<std::uint64_t>(number)) + " 0 obj\n");
}

void PdfWriter::endObject() {
    put("\nendobj\n");
}

void PdfWriter::appendPage(const PngImageFormat& image, int dpi, const PdfImageData& data) {
    if (dpi < 1) throw Failure(Reason::Unsupported, "PDF: bad resolution");
    checkImage(image);
    enter();
    const int page = kFirstPage + pages_ * kObjectsPerPage;
    const int contents = page + 1, xobject = page + 2, length = page + 3;
    offsets_.resize(static_cast<std::size_t>(page + kObjectsPerPage), 0);
    const std::string w = points(image.width, dpi), h = points(image.height, dpi);

    beginObject(page);
    put("<< /Type /Page /Parent " + ref(kPages) + " /MediaBox [0 0 " + w + " " + h +
        "]\n/Resources << /XObject << /Im0 " + ref(xobject) + " >> >> /Contents " + ref(contents) +
        " >>");
    endObject();

    const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    beginObject(contents);
    put("<< /Length " + integer(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    endObject();

    const std::string columns = integer(static_cast<std::uint64_t>(image.width));
    const std::string bits = integer(static_cast<std::uint64_t>(image.bitDepth));
    beginObject(xobject);
    put("<< /Type /XObject /Subtype /Image /Width " + columns + " /Height " +
        integer(static_cast<std::uint64_t>(image.height)) + " /BitsPerComponent " + bits +
        "\n/ColorSpace " + colorSpace(image) + colorKeyMask(image) +
        "\n/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
        (image.palette ? "1" : "3") + " /BitsPerComponent " + bits + " /Columns " + columns +
        " >>\n/Length " + ref(length) + " >>\nstream\n");
    const std::uint64_t start = written_;
    data([this](const std::uint8_t* bytes, std::size_t size) { putBytes(bytes, size); });
    const std::uint64_t dataSize = written_ - start;
    put("\nendstream");
    endObject();

    beginObject(length);
    put(integer(dataSize));
    endObject();

    ++pages_;
    broken_ = false;
}

void PdfWriter::appendPage(const Bitmap& image, int dpi) {
    appendPage(pngImageFormat(image), dpi,
               [&image](const ByteSink& sink) { writePngImageData(image, sink); });
}

void PdfWriter::finish() {
    enter();
    if (pages_ == 0) {
        broken_ = false;
        throw Failure(Reason::Unsupported, "PDF: a document needs at least one page");
    }

    beginObject(kPages);
    put("<< /Type /Pages /Count " + integer(static_cast<std::uint64_t>(pages_)) + " /Kids [");
    for (int i = 0; i < pages_; ++i) {
        put(i % kKidsPerLine == 0 ? "\n" : " ");
        put(ref(kFirstPage + i * kObjectsPerPage));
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
