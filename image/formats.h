// The image file formats, one row each: the name the command line takes, the window's list
// label, the file extension, the page reader and the spread writer (or that the format holds a
// whole book). Everything that picks a
// format by a name or an extension looks it up here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/bitmap.h"
#include "image/page_header.h"
#include "image/sink.h"

namespace fv {

// Reads a whole file's bytes with the reader's default options. Throws Failure.
using PageReader = Bitmap (*)(std::span<const std::uint8_t> bytes);
// Writes a spread: pieces that are the bitmap's own rows may go to `kept` (valid as long as the
// bitmap), everything else to `copied`, in file order across both. Throws Failure.
using SpreadWriter = void (*)(const Bitmap& spread, const ByteSink& copied, const ByteSink& kept);

struct ImageFormat {
    std::string_view word;       // "png": the command line's word, taken in any case
    std::string_view label;      // "PNG": the window's list item, exact
    std::string_view extension;  // ".png": pages are read by this exact extension alone
    PageReader read;
    PageHeaderReader readHeader;  // the page's size before it is read; null with `read`
    SpreadWriter write;
    // Bytes the file writer gathers before a write: a format whose rows go out whole from the
    // bitmap passes only headers through it.
    std::size_t writeBlock;
    // Reading a page of this format draws it onto the page bitmap's surface (see readPageInto).
    bool paintsSurface;
    // Every spread is a page of one file of the whole book (see spreads/booklet.h): such a
    // format has no reader and no spread writer.
    bool wholeBook;
};

// Every format, in the order of the window's list.
std::span<const ImageFormat> imageFormats();

// The row of an exact extension or a command-line word in any case; null when none has it.
const ImageFormat* formatByExtension(std::string_view extension);
const ImageFormat* formatByWord(std::string_view word);

}  // namespace fv
