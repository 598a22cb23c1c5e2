// Reading one listed page into a page bitmap: the path is built from the folder text and the
// name, and the reader is chosen by the exact extension alone; the content is never sniffed.
#pragma once

#include <string>

#include "image/bitmap.h"

namespace fv {

// Folder text + separator + listed name; a folder text ending in a separator keeps it, so the
// path then has two in a row.
std::string pagePath(const std::string& sourceFolder, const std::string& listedName);

// Reads the page into Image_O. ".png", ".jpg", ".bmp" (case-sensitive) pick the reader; any
// other extension leaves Image_O untouched. A PNG read draws onto the surface (hasSurface) and a
// PNG with alpha turns the fill colour black for good; JPEG and BMP leave the surface alone.
// Throws Failure; a failed load leaves Image_O as it was.
void AFAssign(Bitmap& Image_O, const std::string& listedName, const std::string& sourceFolder);

}  // namespace fv
