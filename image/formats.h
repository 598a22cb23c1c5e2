// The image file formats, one row each: everything the program knows of a format (its words
// and extensions, its header probe, its reader, its stored resolution, whether its pages pass
// into the booklet PDF as they are, its spread writer, what an output file of it holds).
// Everything that picks a format by a name or an extension, or lists the formats, takes them
// from here; nothing else looks at a file's bytes to tell its format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"
#include "image/sink.h"

namespace fv {

// Declared only: the table names the probe's type, and the faces that read the table need
// nothing of the PDF writer (image/pdf_writer.h defines it).
struct PdfPassThrough;

// Bytes a spread or booklet file gathers before one write call: large enough that a spread
// costs a handful of calls. A format's row may ask for less (ImageFormat::writeBlock).
inline constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Reads a whole file's bytes with the reader's default options and `stop` as the question it
// asks now and then; `damage`, when not null, is told what was wrong with a file it still made
// a page of. Throws Failure.
using PageReader = Bitmap (*)(std::span<const std::uint8_t> bytes, const StopQuery& stop,
                              PageDamage* damage);
// The resolution a whole file's bytes store, in whole dots per inch; nothing when they store
// none or are not of the format. Never throws, never reads past the bytes.
using StoredDpiReader = std::optional<int> (*)(std::span<const std::uint8_t> bytes);
// A whole page file's own data that the booklet PDF carries as it is; nothing where the page
// is to be decoded instead. Throws Failure, with the reader's reason, where the page reader
// would refuse the page; Failure(Interrupted) once `stop` says so.
using PdfPassThroughProbe = std::optional<PdfPassThrough> (*)(std::span<const std::uint8_t> file,
                                                              const StopQuery& stop);
// Writes a spread: pieces that are the bitmap's own rows may go to `kept` (valid as long as the
// bitmap), everything else to `copied`, in file order across both. Throws Failure.
using SpreadWriter = void (*)(const Bitmap& spread, const ByteSink& copied, const ByteSink& kept);

struct ImageFormat {
    std::string_view word;   // "png": the command line's word, taken in any case
    std::string_view label;  // "PNG": the window's list item, exact
    std::string_view name;   // "JPEG": the format's name where a text for people lists it
    // ".png": the extension of spread files written in the format; pages are read by this
    // exact extension and by `alsoExtension` alone.
    std::string_view extension;
    std::string_view alsoExtension;  // ".tiff": a second extension pages are read by; or empty
    // ".jpeg": another spelling a user may take for the extension, which the page listing does
    // not take (it says so); empty when there is none.
    std::string_view otherSpelling;
    PageReader read = nullptr;              // null: no page is read in this format
    PageHeaderReader readHeader = nullptr;  // the page's size before it is read; null with `read`
    StoredDpiReader storedDpi = nullptr;    // null: the format stores no resolution
    PdfPassThroughProbe pdfPassThrough = nullptr;  // null: every page is decoded for the PDF
    SpreadWriter write = nullptr;  // null: no spread is written as a file of its own
    // What an output file holds: one spread (with `write`), or, when set, every spread as a
    // page of one file of the whole book (see spreads/booklet.h), with no reader and no
    // spread writer.
    bool wholeBook = false;
    // Bytes the file writer gathers before a write: a format whose rows go out whole from the
    // bitmap passes only headers through it.
    std::size_t writeBlock = kWriteBlock;
    // Reading a page of this format draws it onto the page bitmap's surface (see readPageInto).
    bool paintsSurface = false;
};

// What a row can do. A format may be read-only (pages, no output) or output-only.
inline bool readsPages(const ImageFormat& format) {
    return format.read != nullptr;
}
inline bool isOutput(const ImageFormat& format) {
    return format.write != nullptr || format.wholeBook;
}

// Every format, in the order of the window's list.
std::span<const ImageFormat> imageFormats();

// The row of an exact extension (either of a row's two) or a command-line word in any case;
// null when none has it.
const ImageFormat* formatByExtension(std::string_view extension);
const ImageFormat* formatByWord(std::string_view word);

// In table order: the extensions of the formats whose pages are read (".png", ".jpg", ".bmp",
// ".tif", ".tiff"), the labels of those formats ("PNG", "JPEG", ...: the names a text for
// people lists), and the command-line words of the output formats ("png", "jpg", "bmp", "pdf").
std::vector<std::string_view> pageExtensions();
std::vector<std::string_view> pageFormatNames();
std::vector<std::string_view> outputWords();

// The output formats, in table order: the window's format list.
std::vector<const ImageFormat*> outputFormats();

}  // namespace fv
