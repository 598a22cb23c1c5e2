// Writing one spread file: dispatch on the exact format text, the output path, and a file
// that appears only when complete (temporary name in the destination folder, then rename).
#pragma once

#include <functional>
#include <string>

#include "image/bitmap.h"
#include "image/sink.h"

namespace fv {

// Destination folder text + separator + name + ".png" / ".jpg" / ".bmp" for "PNG" / "JPG" /
// "BMP"; empty for any other format text.
std::string spreadPath(const std::string& destFolder, const std::string& name,
                       const std::string& format);

// Writes `spread` in `format` to its path. A format text that is none of the three writes
// nothing. Throws Failure(FileOpen / FileWrite / ...) and then leaves no partial file and any
// older file of that name untouched; a read-only file of that name refuses the write.
void writeSpread(const Bitmap& spread, const std::string& destFolder, const std::string& name,
                 const std::string& format);

// Creates `path` through a temporary file in the same folder that `produce` fills through
// the sink; renamed over `path` only when `produce` returns. Throws Failure.
void writeFileAtomically(const std::string& path,
                         const std::function<void(const ByteSink&)>& produce);

}  // namespace fv
