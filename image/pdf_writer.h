// PDF writer: one image per page, written front to back into a sink as the pages arrive, the
// image data being the PNG writer's own compressed rows (format notes: docs/formats/pdf.md).
// No text, fonts, encryption, object streams or incremental updates; nothing of pages or runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap.h"
#include "image/png_writer.h"
#include "image/sink.h"

namespace fv {

struct PdfInfo {
    std::string title;  // UTF-8; empty: no /Title
    std::string producer = "Folivane";
};

// Hands a page's image data, exactly as writePngImageData made it, to the sink it is given: in
// order, in pieces of any size. Throws Failure.
using PdfImageData = std::function<void(const ByteSink& sink)>;

// Writes a PDF 1.7 file to a sink as pages are appended:
//
//     PdfWriter pdf(sink, {"title"});
//     pdf.appendPage(spread, 300);                       // compresses here, or:
//     PngImageFormat image = writePngImageData(spread, bufferSink);  // on any thread
//     pdf.appendPage(image, 300, [&](const ByteSink& s) { s(buffer.data(), buffer.size()); });
//     pdf.finish();
//
// Each page is the image's size at `dpi` (width x 72 / dpi by height x 72 / dpi points, to
// 1/1000000 pt), the image drawn over all of it. Nothing is held but one offset per object, so a
// book of any size passes through in the memory of one page's description. After a Failure thrown
// from any call (the sink's or the image data's included) the file is incomplete and the writer
// refuses every further call; the caller discards what it wrote.
class PdfWriter {
  public:
    // Writes the header at once.
    PdfWriter(ByteSink sink, PdfInfo info);
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Appends one page showing `image` at `dpi` dots per inch. Throws Failure(Unsupported) for
    // a dpi below 1 or an image format that writePngImageData does not give.
    void appendPage(const PngImageFormat& image, int dpi, const PdfImageData& data);
    // The same for a bitmap, compressed here on the calling thread.
    void appendPage(const Bitmap& image, int dpi);

    // Writes the page tree, catalog, document information, cross-reference table and trailer.
    // Throws Failure(Unsupported) when no page was appended. Nothing may follow.
    void finish();

    int pageCount() const { return pages_; }
    std::uint64_t bytesWritten() const { return written_; }

  private:
    void put(std::string_view text);
    void putBytes(const std::uint8_t* data, std::size_t size);
    void beginObject(int number);
    void endObject();
    void enter();

    ByteSink sink_;
    PdfInfo info_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // by object number; [0] unused
    int pages_ = 0;
    bool finished_ = false;
    bool broken_ = false;
};

// `utf8` as a PDF text string token: printable ASCII as a literal string "(...)" with "\",
// "(" and ")" escaped; anything else as UTF-16BE with a byte order mark, in a hex string
// "<FEFF...>". Bytes that are not UTF-8 become U+FFFD.
std::string pdfTextString(std::string_view utf8);

}  // namespace fv
