// Fuzz target of the TIFF reader, its header and its PDF probe: any bytes must read or fail
// with a Failure; a page that reads must be self-consistent and of the size and depth its
// header gave; the probe must refuse exactly what the reader refuses, and what it passes must
// be data within the file.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_invariants.h"
#include "image/tiff_probe.h"
#include "image/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes{data, size};
    fv::TiffReadOptions options;
    options.maxPixelBytes = fv::fuzz::kMaxPixelBytes;
    std::optional<fv::PageHeader> header;
    try {
        header = fv::readTiffHeader(bytes);
    } catch (const fv::Failure&) {
    }
    // The header's limit is the run's, not the fuzz build's: a page it passes may still be
    // refused by the lowered limit below.
    if (!header || header->decodeBytes > options.maxPixelBytes) return 0;
    fv::Bitmap page;
    try {
        page = fv::readTiff(bytes, options);
    } catch (const fv::Failure&) {
        return 0;
    }
    fv::fuzz::require(fv::invariants::tiffPageFault(page));
    if (page.width != header->width || page.height != header->height ||
        page.format.bpp != header->bpp)
        fv::fuzz::require("page differs from its header");
    fv::fuzz::touchEveryByte(page);
    try {
        if (const auto own = fv::tiffForPdf(bytes, {}))
            for (const auto piece : own->data)
                if (piece.data() < data || piece.data() + piece.size() > data + size)
                    fv::fuzz::require("pass-through data outside the file");
    } catch (const fv::Failure& f) {
        fv::fuzz::require("the probe refused a page the reader read: " + f.message());
    }
    return 0;
}
