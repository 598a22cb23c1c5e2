// The image file formats, one row each: the name the command line takes, the window's list
// label, the file extension, whether pages of it are read, spreads written as files of their
// own, or the whole book held in one file. Everything that picks a format by a name or an
// extension, or lists the formats, takes them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"
#include "image/sink.h"

namespace fv {

// Bytes a spread or booklet file gathers before one write call: large enough that a spread
// costs a handful of calls. A format's row may ask for less (ImageFormat::writeBlock).
inline constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Reads a whole file's bytes with the reader's default options and `stop` as the question it
// asks now and then; `damage`, when not null, is told what was wrong with a file it still made
// a page of. Throws Failure.
using PageReader = Bitmap (*)(std::span<const std::uint8_t> bytes, const StopQuery& stop,
                              PageDamage* damage);
// Writes a spread: pieces that are the bitmap's own rows may go to `kept` (valid as long as the
// bitmap), everything else to `copied`, in file order across both. Throws Failure.
using SpreadWriter = void (*)(const Bitmap& spread, const ByteSink& copied, const ByteSink& kept);

struct ImageFormat {
    std::string_view word;       // "png": the command line's word, taken in any case
    std::string_view label;      // "PNG": the window's list item, exact
    std::string_view extension;  // ".png": pages are read by this exact extension alone
    // ".jpeg": another spelling a user may take for the extension, which the page listing does
    // not take (it says so); empty when there is none.
    std::string_view otherSpelling;
    PageReader read;              // null: no page is read in this format
    PageHeaderReader readHeader;  // the page's size before it is read; null with `read`
    SpreadWriter write;           // null: no spread is written as a file of its own in this format
    // Bytes the file writer gathers before a write: a format whose rows go out whole from the
    // bitmap passes only headers through it.
    std::size_t writeBlock;
    // Reading a page of this format draws it onto the page bitmap's surface (see readPageInto).
    bool paintsSurface;
    // Every spread is a page of one file of the whole book (see spreads/booklet.h): such a
    // format has no reader and no spread writer.
    bool wholeBook;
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

// The row of an exact extension or a command-line word in any case; null when none has it.
const ImageFormat* formatByExtension(std::string_view extension);
const ImageFormat* formatByWord(std::string_view word);

// In table order: the extensions of the formats whose pages are read (".png", ".jpg", ".bmp"),
// and the command-line words of the output formats ("png", "jpg", "bmp", "pdf").
std::vector<std::string_view> pageExtensions();
std::vector<std::string_view> outputWords();

// The output formats, in table order: the window's format list.
std::vector<const ImageFormat*> outputFormats();

}  // namespace fv
