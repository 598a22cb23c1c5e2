// Fuzz target of the probes that judge a page file before its reader does: every format row's
// header reader and the PDF pass-through probes. Any bytes, taken as a file of each format in
// turn: a header that reads names the size the reader then makes; a file a probe carries into
// a PDF as it is, the reader reads without damage at the same size; a file a probe refuses, the
// reader refuses with the same reason.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "image/formats.h"
#include "image/pdf_writer.h"

namespace {

// Questions a probe or a read may ask before it is stopped: a few bytes may declare a page
// whose decoding takes seconds, which is right but too slow to fuzz. A stopped call proves
// nothing and is passed over.
constexpr int kFuzzQuestions = 2000;

struct Outcome {
    std::optional<fv::Failure> failure;
    bool stopped() const { return failure && failure->reason() == fv::Reason::Interrupted; }
};

void check(const fv::ImageFormat& format, std::span<const std::uint8_t> file) {
    fv::PageHeader header;
    try {
        header = format.readHeader(file);
    } catch (const fv::Failure&) {
        return;
    }
    if (header.width < 0 || header.height < 0) fv::fuzz::require("a header of negative size");
    // The reader is run with the product's limits, as the probes are; pages beyond the fuzz
    // build's limit would be too slow.
    if (header.decodeBytes > fv::fuzz::kMaxPixelBytes) return;

    int questions = 0;
    const fv::StopQuery stop = [&questions] { return ++questions > kFuzzQuestions; };
    Outcome probed;
    std::optional<fv::PdfPassThrough> carried;
    if (const fv::PdfPassThroughProbe probe = format.pdfPassThrough) {
        try {
            carried = probe(file, stop);
        } catch (const fv::Failure& f) {
            probed.failure = f;
        }
        if (probed.stopped()) return;
    }

    questions = 0;
    Outcome read;
    fv::PageDamage damage = fv::PageDamage::None;
    fv::Bitmap page;
    try {
        page = format.read(file, stop, &damage);
    } catch (const fv::Failure& f) {
        read.failure = f;
    }
    if (read.stopped()) return;

    if (!read.failure && (page.width != header.width || page.height != header.height))
        fv::fuzz::require("the page's size is not its header's");
    if (carried) {
        if (read.failure) fv::fuzz::require("a carried file the reader refuses");
        if (damage != fv::PageDamage::None) fv::fuzz::require("a carried file the reader fills");
        if (carried->image.width != page.width || carried->image.height != page.height)
            fv::fuzz::require("a carried image of another size than the page");
    }
    if (probed.failure && (!read.failure || read.failure->reason() != probed.failure->reason() ||
                           read.failure->message() != probed.failure->message()))
        fv::fuzz::require("a probe's refusal that is not the reader's: " +
                          probed.failure->message());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const fv::ImageFormat& format : fv::imageFormats())
        if (format.readHeader != nullptr && format.read != nullptr) check(format, {data, size});
    return 0;
}
