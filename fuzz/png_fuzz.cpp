// Fuzz target of the PNG reader: any bytes must read or fail with a Failure, and a page that
// reads must be self-consistent. Checksums are off in one of the two reads to reach deeper.
#include <cstdint>
#include <cstdlib>

#include "common/failure.h"
#include "image/png_reader.h"

namespace {

void checkPage(const fv::Bitmap& page) {
    const bool indexed = page.bpp <= 8;
    if (page.width <= 0 || page.height <= 0 || !page.pixels) std::abort();
    if (page.stride != fv::rowStride(page.width, page.bpp)) std::abort();
    if (indexed && page.colorTable.size() > (std::size_t{1} << page.bpp)) std::abort();
    if (!indexed && !page.colorTable.empty()) std::abort();
    if (page.alpha != (page.bpp == 32)) std::abort();
    // Reading every byte lets the sanitizers see any pixel left unwritten or out of bounds.
    unsigned sum = 0;
    for (std::size_t i = 0; i < page.byteSize(); ++i) sum += page.pixels[i];
    volatile unsigned sink = sum;
    (void)sink;
}

void readWith(const std::uint8_t* data, std::size_t size, const fv::PngReadOptions& options) {
    try {
        checkPage(fv::readPng({data, size}, options));
    } catch (const fv::Failure&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::PngReadOptions lax;
    lax.checkCrc = false;
    lax.checkAdler = false;
    readWith(data, size, lax);
    readWith(data, size, {});
    return 0;
}
