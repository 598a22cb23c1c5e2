// Writing one spread file: the output path, and a file that appears only when complete and on
// the disk (see platform::NewFile), never over a read-only file of its name.
#pragma once

#include <atomic>
#include <string>

#include "image/bitmap.h"
#include "image/formats.h"
#include "platform/files.h"

namespace fv {

// Destination folder text + separator + name + the format's extension.
std::string spreadPath(const std::string& destFolder, const std::string& name,
                       const ImageFormat& format);

// Writes `spread` in `format` to its path. Throws Failure(FileOpen / FileWrite / ...) and then
// leaves no partial file and any older file of that name untouched; a read-only file of that
// name refuses the write.
void writeSpread(const Bitmap& spread, const std::string& destFolder, const std::string& name,
                 const ImageFormat& format);

// writeSpread in two halves, so that several spreads are encoded at once and put in place in
// spread order: the file complete on the disk but not in place yet, refused early when its
// target is a read-only file; then putting it in place, refused when the target has become
// read-only meanwhile (the file is then discarded). Dropping the pending file discards it.
// Once `abandon` (when given) turns true, the encoding gives up at its next output with
// Failure(Interrupted): a run that stops does not wait for spreads it will not keep.
platform::NewFile writeSpreadPending(const Bitmap& spread, const std::string& destFolder,
                                     const std::string& name, const ImageFormat& format,
                                     const std::atomic<bool>* abandon = nullptr);
void commitPending(platform::NewFile& file);

// The new file of `path` that writeSpreadPending starts from, for files written otherwise:
// refused with Failure(FileWrite) when a read-only file has that name.
platform::NewFile startNewFile(const std::string& path, std::size_t block);

// Throws Failure(Interrupted), naming `path`, once `abandon` (when given) is true: what an
// encoder's output calls so that a run that stops does not wait for it.
void throwIfAbandoned(const std::atomic<bool>* abandon, const std::string& path);

}  // namespace fv
