// Fuzz target of the BMP reader: any bytes must read or fail with a Failure; a page that reads
// must be self-consistent, and writing it and reading it back must give the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_invariants.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"

namespace {

// The used bits of every row; padding may differ, the writer zeroes it.
bool samePixels(const fv::Bitmap& a, const fv::Bitmap& b) {
    if (a.width != b.width || a.height != b.height || a.format.bpp != b.format.bpp) return false;
    const std::size_t bits = static_cast<std::size_t>(a.width) * a.format.bpp;
    const std::size_t whole = bits / 8;
    const auto mask = static_cast<std::uint8_t>(0xFF00 >> (bits % 8));
    for (std::int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.row(y), b.row(y), whole) != 0) return false;
        if (bits % 8 && ((a.row(y)[whole] ^ b.row(y)[whole]) & mask)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::BmpReadOptions options;
    options.maxPixelBytes = fv::fuzz::kMaxPixelBytes;
    fv::Bitmap page;
    try {
        page = fv::readBmp({data, size}, options);
    } catch (const fv::Failure&) {
        return 0;
    }
    fv::fuzz::require(fv::invariants::bmpPageFault(page));
    // The empty page of a zero-length file is written as headers only, which do not read back.
    if (page.width == 0) return 0;
    std::vector<std::uint8_t> file;
    fv::writeBmp(page,
                 [&](const std::uint8_t* d, std::size_t n) { file.insert(file.end(), d, d + n); });
    if (!samePixels(page, fv::readBmp(file, options))) std::abort();
    return 0;
}
