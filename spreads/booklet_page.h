// One page of the book made ready for the booklet, on any thread: its file read once, its own
// data kept where the PDF can carry it (its format's pass-through probe says where), else the
// page decoded as for a spread file and its image compressed into a spool beside the booklet.
// Nothing is composed: the booklet draws the pages where the composition puts them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/stop.h"
#include "image/pdf_writer.h"
#include "platform/files.h"
#include "spreads/compose.h"

namespace fv {

struct BookletPage {
    PageSize size;
    // A PNG page with an alpha channel: read into a page bitmap, it turns that bitmap's fill
    // colour black for good (see readPageInto).
    bool blackensFill = false;
    // The page file's ICC profile is not carried (see PdfPassThrough::profileLeftOut).
    bool profileLeftOut = false;
    // No image for a page that reads as an empty image (a zero-length BMP).
    std::optional<PdfImage> image;
    // The transparent colour the page's read marks (a PNG's tRNS), as the image's colour key:
    // a spread file carries the mark of the page whose bitmap it is composed in.
    std::vector<std::uint16_t> colourKey;
    // Where the image's data is: pieces of the page file's bytes, or the spool.
    platform::FileBytes file;
    std::vector<std::span<const std::uint8_t>> pieces;
    std::unique_ptr<platform::SpoolFile> spool;

    // Hands the image's data to `sink`. Throws Failure (a spool that cannot be read back).
    void writeData(const ByteSink& sink);
};

// Reads the listed page from the folder and makes it ready. Throws Failure as loadPage does
// for the page; a spool that cannot be written throws Failure(FileWrite) naming `bookletPath`.
// Once `abandon` (when given) turns true, a page being compressed gives up with
// Failure(Interrupted); a page being decoded does so once `stop` says so.
BookletPage prepareBookletPage(const std::string& listedName, const std::string& sourceFolder,
                               const std::string& bookletPath,
                               const std::atomic<bool>* abandon = nullptr,
                               const StopQuery& stop = {});

// A decoded page of more than 8 bits per pixel whose every pixel is grey (a 16-bit or
// grey-with-alpha PNG page, which the reader makes 24 or 32 bits) as 8 bits of grey: an
// identity grey table, which the PDF carries as one channel, and the page's transparent mark.
// Nothing for any other page.
std::optional<Bitmap> greyChannelOf(const Bitmap& page);

}  // namespace fv
