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

// Bytes read for a header: every PNG and BMP header and the markers of nearly every JPEG before
// its first scan (metadata, a thumbnail, a colour profile) fit in it.
constexpr std::size_t kHeaderBytes = std::size_t{256} << 10;

}  // namespace

std::string pagePath(const std::string& sourceFolder, const std::string& listedName) {
    return sourceFolder + platform::kSeparator + listedName;
}

std::optional<Bitmap> loadPage(const std::string& listedName, const std::string& sourceFolder,
                               const StopQuery& stop, PageDamage* damage) {
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format == nullptr || format->read == nullptr) return std::nullopt;
    const platform::FileBytes file =
        platform::readWholeFile(pagePath(sourceFolder, listedName), kMaxPageFileBytes);
    return format->read(file.bytes(), stop, damage);
}

std::optional<PageHeader> loadPageHeader(const std::string& listedName,
                                         const std::string& sourceFolder) {
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format == nullptr || format->readHeader == nullptr) return std::nullopt;
    const std::string path = pagePath(sourceFolder, listedName);
    const platform::FileStart file = platform::readFileStart(path, kHeaderBytes);
    if (file.fileSize > kMaxPageFileBytes)
        throw Failure(Reason::TooLarge, "cannot read " + path + ": file too large");
    PageHeader header;
    try {
        header = format->readHeader(file.start.bytes());
    } catch (const Failure& f) {
        if (f.reason() != Reason::Truncated || file.fileSize <= file.start.size) throw;
        header = format->readHeader(platform::readWholeFile(path, kMaxPageFileBytes).bytes());
    }
    header.decodeBytes = checkedAdd(header.decodeBytes, static_cast<std::size_t>(file.fileSize));
    return header;
}

void handOver(Bitmap& image, std::optional<Bitmap>&& page, const std::string& listedName) {
    if (!page) return;
    assignImage(image, std::move(*page));
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format != nullptr && format->paintsSurface) {
        // A PNG is drawn onto the surface; one with an alpha channel paints it black for
        // good, since no later read sets the fill colour back.
        image.hasSurface = true;
        if (image.format.alpha) image.fillColor = kBlack;
    }
}

void readPageInto(Bitmap& image, const std::string& listedName, const std::string& sourceFolder) {
    handOver(image, loadPage(listedName, sourceFolder), listedName);
}

}  // namespace fv
