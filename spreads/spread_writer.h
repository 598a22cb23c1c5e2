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

// A spread file complete under a temporary name in its destination folder, not yet in place.
// The join run writes several at once and puts them in place in spread order.
struct PendingFile {
    std::string tempPath;  // empty when nothing was written (a format text none of the three)
    std::string path;      // where commitPending puts it
};

// Encodes `spread` into a temporary file beside its final path. Throws Failure, leaving no
// temporary file behind; refuses early when the target is a read-only file.
PendingFile writeSpreadPending(const Bitmap& spread, const std::string& destFolder,
                               const std::string& name, const std::string& format);
// Renames the temporary file over the target (refused when the target is read-only, and then
// the temporary file is removed). Throws Failure.
void commitPending(PendingFile& file);
// Removes the temporary file, if any. Never throws.
void discardPending(PendingFile& file) noexcept;

// Creates `path` through a temporary file in the same folder that `produce` fills through
// the sink; renamed over `path` only when `produce` returns. Throws Failure.
void writeFileAtomically(const std::string& path,
                         const std::function<void(const ByteSink&)>& produce);

}  // namespace fv
