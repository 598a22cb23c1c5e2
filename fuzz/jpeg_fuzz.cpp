// Fuzz target of the JPEG reader: any bytes must read or fail with a Failure, libjpeg's errors
// included; a page that reads must be self-consistent, and small pages must encode again.
#include <cstdint>
#include <cstdlib>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_invariants.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"

namespace {

// Less scan work than the product allows keeps each input fast: a few bytes may declare
// thousands of scans over the whole image.
constexpr int kFuzzMaxScans = 100;
constexpr std::uint64_t kFuzzMaxScanBlocks = 1'000'000;
// Pages up to this many pixels also go through the writer.
constexpr std::int64_t kMaxPixelsToWrite = 256 * 256;

void checkPage(const fv::Bitmap& page) {
    fv::fuzz::require(fv::invariants::jpegPageFault(page));
    fv::fuzz::touchEveryByte(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::JpegReadOptions options;
    options.maxPixelBytes = fv::fuzz::kMaxPixelBytes;
    options.maxScans = kFuzzMaxScans;
    options.maxScanBlocks = kFuzzMaxScanBlocks;
    try {
        const fv::Bitmap page = fv::readJpeg({data, size}, options);
        checkPage(page);
        if (std::int64_t{page.width} * page.height <= kMaxPixelsToWrite)
            fv::writeJpeg(page, [](const std::uint8_t*, std::size_t n) {
                if (n == 0) std::abort();
            });
    } catch (const fv::Failure&) {
    }
    return 0;
}
