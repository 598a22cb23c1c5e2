// Reading one listed page: the path from the folder text and the name, the whole file in one
// read, the reader chosen by the exact extension, and the handover to the caller's bitmap.
// The content is never sniffed; a failed load leaves the caller's bitmap as it was.
#include "spreads/page_reader.h"

#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "common/failure.h"
#include "image/formats.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace fv {
namespace {

// Largest page file read whole: the limit of a page read's pixels and decoder buffers holds for
// its file too; a larger file is refused before anything is allocated.
constexpr std::uint64_t kMaxPageFileBytes = kMaxPixelBytes;

}  // namespace

std::string pagePath(const std::string& sourceFolder, const std::string& listedName) {
    return sourceFolder + platform::kSeparator + listedName;
}

std::optional<Bitmap> loadPage(const std::string& listedName, const std::string& sourceFolder) {
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format == nullptr || format->read == nullptr) return std::nullopt;
    const platform::FileBytes file =
        platform::readWholeFile(pagePath(sourceFolder, listedName), kMaxPageFileBytes);
    return format->read(file.bytes());
}

void handOver(Bitmap& image, std::optional<Bitmap>&& page, const std::string& listedName) {
    if (!page) return;
    assignImage(image, std::move(*page));
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format != nullptr && format->paintsSurface) {
        // A PNG is drawn onto the surface; one with an alpha channel paints it black for
        // good, since no later read sets the fill colour back.
        image.hasSurface = true;
        if (image.alpha) image.fillColor = kBlack;
    }
}

void readPageInto(Bitmap& image, const std::string& listedName, const std::string& sourceFolder) {
    handOver(image, loadPage(listedName, sourceFolder), listedName);
}

}  // namespace fv
