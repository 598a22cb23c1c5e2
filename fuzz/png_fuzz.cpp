// Fuzz target of the PNG reader: any bytes must read or fail with a Failure, and a page that
// reads must be self-consistent. Checksums are off in one of the two reads to reach deeper.
#include <cstdint>
#include <cstdlib>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_invariants.h"
#include "image/png_reader.h"

namespace {

void checkPage(const fv::Bitmap& page) {
    fv::fuzz::require(fv::invariants::pngPageFault(page));
    fv::fuzz::touchEveryByte(page);
}

void readWith(const std::uint8_t* data, std::size_t size, const fv::PngReadOptions& options) {
    try {
        checkPage(fv::readPng({data, size}, options));
    } catch (const fv::Failure&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::PngReadOptions strict;
    strict.maxPixelBytes = fv::fuzz::kMaxPixelBytes;
    fv::PngReadOptions lax = strict;
    lax.checkCrc = false;
    lax.checkAdler = false;
    readWith(data, size, lax);
    readWith(data, size, strict);
    return 0;
}
