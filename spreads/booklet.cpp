// The booklet file: a PdfWriter over a NewFile. See booklet.h.
#include "spreads/booklet.h"

#include "common/failure.h"
#include "image/formats.h"
#include "platform/paths.h"
#include "spreads/spread_writer.h"

namespace fv {
namespace {

constexpr char kBookletName[] = "booklet.pdf";

}  // namespace

std::string bookletName(const std::string& prefix) {
    return prefix + kBookletName;
}

std::string bookletPath(const std::string& destFolder, const std::string& prefix) {
    return destFolder + platform::kSeparator + bookletName(prefix);
}

Booklet::Booklet(std::string path, PdfInfo info, int dpi)
    : path_(std::move(path)), info_(std::move(info)), dpi_(dpi) {}

Booklet::~Booklet() = default;

void Booklet::append(const PngImageFormat& image, platform::SpoolFile& data) {
    if (!pdf_) {
        file_.emplace(startNewFile(path_, kWriteBlock));
        pdf_ = std::make_unique<PdfWriter>(
            [this](const std::uint8_t* bytes, std::size_t size) { file_->put(bytes, size); },
            info_);
    }
    pdf_->appendPage(image, dpi_, [&data](const ByteSink& sink) { data.replay(sink); });
}

void Booklet::finish() {
    if (!pdf_) throw Failure(Reason::Unsupported, "cannot write " + path_ + ": no page");
    pdf_->finish();
    file_->finish();
    commitPending(*file_);
}

}  // namespace fv
