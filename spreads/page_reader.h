// Reading one listed page into a page bitmap: the path is built from the folder text and the
// name, and the reader is chosen by the exact extension alone; the content is never sniffed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/checked.h"
#include "common/stop.h"
#include "image/bitmap.h"
#include "image/page_header.h"

namespace fv {

// Largest page file read whole: the limit of a page read's pixels and decoder buffers holds for
// its file too; a larger file is refused before anything is allocated.
inline constexpr std::uint64_t kMaxPageFileBytes = kMaxPixelBytes;

// Folder text + separator + listed name; a folder text ending in a separator keeps it, so the
// path then has two in a row.
std::string pagePath(const std::string& sourceFolder, const std::string& listedName);

// Reads the page into image. The exact extensions of the format table's page formats
// (case-sensitive) pick the reader; any other extension leaves image untouched. A PNG read draws
// onto the surface (hasSurface) and a PNG with alpha turns the fill colour black for good; JPEG and
// BMP leave the surface alone. Throws Failure; a failed load leaves image as it was.
void readPageInto(Bitmap& image, const std::string& listedName, const std::string& sourceFolder);

// readPageInto in two halves, for reading pages on other threads while the handovers keep their
// order: readPageInto(I, name, folder) is handOver(I, loadPage(name, folder), name).
// loadPage reads and decodes the file and touches nothing else, so it may run on any thread;
// it gives nothing (and opens nothing) for an extension that picks no reader. The decoder asks
// `stop` now and then and gives up with Failure(Interrupted) when it says so; `damage`, when
// not null, is told what was wrong with a file it still made a page of. Throws Failure.
std::optional<Bitmap> loadPage(const std::string& listedName, const std::string& sourceFolder,
                               const StopQuery& stop = {}, PageDamage* damage = nullptr);
// The header of the page's file, with the file's own size added to the cost (a page file is read
// whole before it is decoded); nothing for an extension that picks no reader. Reads the file's
// first bytes, and the whole file only where its header runs past them. Throws Failure as
// loadPage would for a header it refuses.
std::optional<PageHeader> loadPageHeader(const std::string& listedName,
                                         const std::string& sourceFolder);

// Puts a loaded page into image with the drawing-surface rule of its format; nothing leaves
// image untouched.
void handOver(Bitmap& image, std::optional<Bitmap>&& page, const std::string& listedName);

}  // namespace fv
