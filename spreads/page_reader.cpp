// Reading one listed page: the path from the folder text and the name, the whole file in one
// read, the reader chosen by the exact extension, and the handover to the caller's bitmap.
// The content is never sniffed; a failed load leaves the caller's bitmap as it was.
#include "spreads/page_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "common/failure.h"
#include "image/bmp_reader.h"
#include "image/jpeg_reader.h"
#include "image/pixel_memory.h"
#include "image/png_reader.h"
#include "pages/page_list.h"
#include "platform/platform.h"

namespace fv {
namespace {

// Largest page file read whole. A page's pixels are at most kMaxPixelBytes (1 GiB); a file
// beyond twice that is refused before anything is allocated.
constexpr std::uint64_t kMaxPageFileBytes = std::uint64_t{2} << 30;

struct FileBytes {
    LargeBuffer data;
    std::size_t size = 0;
};

Failure fileFailure(Reason reason, const char* what, const std::string& path, int error) {
    return Failure(reason, std::string(what) + " " + path + ": " + std::strerror(error));
}

// The whole file, in one read of its size. Only regular files: a folder, a FIFO or a device
// of a page's name fails without blocking.
FileBytes readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fileFailure(Reason::FileOpen, "cannot open", path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) throw fileFailure(Reason::FileRead, "cannot read", path, errno);
    if (S_ISDIR(st.st_mode)) throw fileFailure(Reason::FileRead, "cannot read", path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw Failure(Reason::FileRead, "cannot read " + path + ": not a file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPageFileBytes)
        throw Failure(Reason::TooLarge, "cannot read " + path + ": file too large");

    FileBytes file;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    file.data = allocateLarge(size);
    if (!file.data) throw Failure(Reason::OutOfMemory, "cannot read " + path + ": out of memory");
    // A file that shrinks while it is read gives what it still holds.
    while (file.size < size) {
        const ssize_t got = ::read(fd, file.data.get() + file.size, size - file.size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw fileFailure(Reason::FileRead, "cannot read", path, errno);
        if (got == 0) break;
        file.size += static_cast<std::size_t>(got);
    }
    return file;
}

enum class Format { None, Png, Jpeg, Bmp };

Format formatOf(const std::string& listedName) {
    const std::string tmpF = extensionOf(listedName);
    if (tmpF == ".png") return Format::Png;
    if (tmpF == ".jpg") return Format::Jpeg;
    if (tmpF == ".bmp") return Format::Bmp;
    return Format::None;
}

}  // namespace

std::string pagePath(const std::string& sourceFolder, const std::string& listedName) {
    return sourceFolder + platform::kSeparator + listedName;
}

std::optional<Bitmap> loadPage(const std::string& listedName, const std::string& sourceFolder) {
    const Format format = formatOf(listedName);
    if (format == Format::None) return std::nullopt;
    const FileBytes file = readWholeFile(pagePath(sourceFolder, listedName));
    const std::span<const std::uint8_t> bytes(file.data.get(), file.size);
    switch (format) {
        case Format::Png:
            return readPng(bytes);
        case Format::Jpeg:
            return readJpeg(bytes);
        case Format::Bmp:
            return readBmp(bytes);
        case Format::None:
            break;
    }
    return std::nullopt;
}

void handOver(Bitmap& Image_O, std::optional<Bitmap>&& page, const std::string& listedName) {
    if (!page) return;
    assignImage(Image_O, std::move(*page));
    if (formatOf(listedName) == Format::Png) {
        // A PNG is drawn onto the surface; one with an alpha channel paints it black for
        // good, since no later read sets the fill colour back.
        Image_O.hasSurface = true;
        if (Image_O.alpha) Image_O.fillColor = kBlack;
    }
}

void AFAssign(Bitmap& Image_O, const std::string& listedName, const std::string& sourceFolder) {
    handOver(Image_O, loadPage(listedName, sourceFolder), listedName);
}

}  // namespace fv
