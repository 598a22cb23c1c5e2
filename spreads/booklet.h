// The booklet file: for a format that holds a whole book in one file (PDF), every spread one
// page of it, in print order. Written like every spread file: it appears under its name only
// once complete, and a run that fails or stops leaves none. It knows nothing of the run's
// order or threads: pages come to it one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/pdf_writer.h"
#include "image/png_writer.h"
#include "platform/files.h"

namespace fv {

// The booklet's file name: prefix + "booklet.pdf".
std::string bookletName(const std::string& prefix);
// Destination folder text + separator + bookletName(prefix).
std::string bookletPath(const std::string& destFolder, const std::string& prefix);

class Booklet {
  public:
    // The file is created with the first page. A read-only file of its name refuses it.
    Booklet(std::string path, PdfInfo info, int dpi);
    ~Booklet();  // discards the file unless it was put in place

    const std::string& path() const { return path_; }

    // One page of the image whose data waits in `data`, as writePngImageData made it. Throws
    // Failure (the file is then unusable; drop the booklet).
    void append(const PngImageFormat& image, platform::SpoolFile& data);

    // Writes the end of the file, flushes it and puts it in place. Throws Failure.
    void finish();

  private:
    std::string path_;
    PdfInfo info_;
    int dpi_;
    std::optional<platform::NewFile> file_;
    std::unique_ptr<PdfWriter> pdf_;
};

}  // namespace fv
