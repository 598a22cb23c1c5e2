// Page files for the benchmarks: see page_files.h.
#include "bench/page_files.h"

#include "bench/floors.h"
#include "common/failure.h"
#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"

namespace fvbench {

// Picks an encoder by page kind and extension: grey and TIFF pages return at once, the rest go
// through our writers, with the floor's PNG or BMP encoder as fallback when one throws Failure.
std::vector<std::uint8_t> encodePage(const fv::Bitmap& page, const std::string& ext, PageKind kind,
                                     std::string* note) {
    if (kind == PageKind::Comic && ext == "jpg") return encodeGreyJpeg(page);
    if (kind == PageKind::Comic && ext == "png") return encodeGreyPng(page);
    if (ext == "tif") return encodeG4Tiff(page, 1200);
    std::vector<std::uint8_t> out;
    // Appends, so a writer may deliver its stream in several pieces.
    const fv::ByteSink keep = [&](const std::uint8_t* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
    };
    try {
        if (ext == "png")
            fv::writePng(page, keep);
        else if (ext == "jpg")
            fv::writeJpeg(page, keep);
        else
            fv::writeBmp(page, keep);
        return out;
    } catch (const fv::Failure& e) {
        // Without this rethrow a failed jpg would fall through to the last line and come back as
        // BMP bytes.
        if (ext == "jpg") throw;  // no floor encoder writes colour JPEG pages
        if (note) *note = ext + " page files by the floor's encoder (our writer: " + e.what() + ")";
    }
    return ext == "png" ? floorEncodePng(page) : floorEncodeBmp(page);
}

}  // namespace fvbench
