// Writing spread files so that a file of the planned name appears only when complete: the
// encoder writes a temporary file beside the target, which is renamed over it at the end. A
// failure removes the temporary file and leaves any older file of the name as it was.
#include "spreads/spread_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "common/failure.h"
#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "platform/platform.h"

namespace fv {
namespace {

// Bytes gathered before one write() call: large enough that a spread costs a handful of calls.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
// The block of a BMP, whose rows are written from the bitmap itself: only the headers, the
// colour table and the padding of unclean rows pass through it. Small enough to come from the
// heap instead of a mapping of its own.
constexpr std::size_t kSmallWriteBlock = std::size_t{64} << 10;
// Pieces of one gathering write: the system's limit.
constexpr std::size_t kMaxPieces = IOV_MAX;
// Kept pieces shorter than this are copied instead: an entry of their own in the gathering
// write would cost more than the copy.
constexpr std::size_t kMinKeptPiece = 4096;
// Longest part of the target's name kept in the temporary name, so that the added prefix and
// suffix do not push a long but valid name past the file system's limit.
constexpr std::size_t kMaxTempStem = 64;
// Fresh names tried before creating the temporary file counts as failed.
constexpr int kTempAttempts = 16;

Failure systemFailure(Reason reason, const std::string& what, int error) {
    return Failure(reason, what + ": " + std::strerror(error));
}

// Read-only stands for a file with no write bit for anyone. Checked here because root may
// write any file and rename() ignores the target's mode.
void refuseReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw Failure(Reason::FileWrite, "cannot write " + path + ": the file is read-only");
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string tempPathFor(const std::string& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = path.rfind(platform::kSeparator);
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    return folder + "." + utf8Prefix(name, kMaxTempStem) + suffix;
}

// An open file descriptor with a block buffer in front of it; the sink of the encoders.
// Copied pieces go through the block; kept pieces (bytes that stay valid until close) are
// written from where they are. Both are gathered in file order into one writev() call.
class FileOut {
  public:
    FileOut(int fd, std::string path, std::size_t block)
        : fd_(fd), path_(std::move(path)), block_(block) {
        buffer_.reset(new (std::nothrow) std::uint8_t[block_]);
        if (!buffer_) {
            ::close(fd_);
            throw Failure(Reason::OutOfMemory, "cannot write " + path_ + ": out of memory");
        }
    }
    ~FileOut() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Bytes valid only during the call.
    void put(const std::uint8_t* data, std::size_t size) {
        if (size >= block_) {
            flush();
            writeAll(data, size);
            return;
        }
        if (used_ + size > block_ || count_ == kMaxPieces) flush();
        std::uint8_t* at = buffer_.get() + used_;
        std::memcpy(at, data, size);
        used_ += size;
        if (count_ > 0 && static_cast<std::uint8_t*>(pieces_[count_ - 1].iov_base) +
                                  pieces_[count_ - 1].iov_len ==
                              at) {
            pieces_[count_ - 1].iov_len += size;
            return;
        }
        pieces_[count_++] = iovec{at, size};
    }

    // Bytes that stay valid and unchanged until close().
    void keep(const std::uint8_t* data, std::size_t size) {
        if (size < kMinKeptPiece) {
            put(data, size);
            return;
        }
        // Rows that follow each other in memory (a BMP's, bottom-up) go out as one piece.
        if (count_ > 0 && static_cast<std::uint8_t*>(pieces_[count_ - 1].iov_base) +
                                  pieces_[count_ - 1].iov_len ==
                              data) {
            pieces_[count_ - 1].iov_len += size;
            return;
        }
        if (count_ == kMaxPieces) flush();
        pieces_[count_++] = iovec{const_cast<std::uint8_t*>(data), size};
    }

    void close() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            throw systemFailure(Reason::FileWrite, "cannot write " + path_, error);
        }
    }

  private:
    void flush() {
        iovec* next = pieces_.data();
        std::size_t left = count_;
        while (left > 0) {
            const ssize_t done = ::writev(fd_, next, static_cast<int>(left));
            if (done < 0 && errno == EINTR) continue;
            if (done < 0) {
                const int error = errno;
                throw systemFailure(Reason::FileWrite, "cannot write " + path_, error);
            }
            // A short write: skip what went out and go on from there.
            std::size_t written = static_cast<std::size_t>(done);
            while (left > 0 && written >= next->iov_len) {
                written -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + written;
                next->iov_len -= written;
            }
        }
        count_ = 0;
        used_ = 0;
    }
    void writeAll(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t done = ::write(fd_, data, size);
            if (done < 0 && errno == EINTR) continue;
            if (done < 0) {
                const int error = errno;
                throw systemFailure(Reason::FileWrite, "cannot write " + path_, error);
            }
            data += done;
            size -= static_cast<std::size_t>(done);
        }
    }

    int fd_;
    std::string path_;  // the target, as the user knows it
    std::size_t block_;  // the buffer's size
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    std::array<iovec, kMaxPieces> pieces_;  // what the next writev() writes, in file order
    std::size_t count_ = 0;
};

// What fills a file: `sink` takes bytes valid during the call, `kept` bytes that stay valid
// until the file is closed.
using Producer = std::function<void(const ByteSink& sink, const ByteSink& kept)>;

// Creates the temporary file of `path`, lets `produce` fill it and closes it. Any failure
// removes it again.
PendingFile writePending(const std::string& path, const Producer& produce,
                         std::size_t block = kWriteBlock) {
    refuseReadOnly(path);
    std::string temp;
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = tempPathFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) throw systemFailure(Reason::FileOpen, "cannot create " + path, error);

    try {
        FileOut out(fd, path, block);
        produce([&out](const std::uint8_t* data, std::size_t size) { out.put(data, size); },
                [&out](const std::uint8_t* data, std::size_t size) { out.keep(data, size); });
        out.close();
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    return PendingFile{temp, path};
}

}  // namespace

std::string spreadPath(const std::string& destFolder, const std::string& name,
                       const std::string& format) {
    const char* extension = format == "PNG"   ? ".png"
                            : format == "JPG" ? ".jpg"
                            : format == "BMP" ? ".bmp"
                                              : nullptr;
    if (!extension) return {};
    return destFolder + platform::kSeparator + name + extension;
}

PendingFile writeSpreadPending(const Bitmap& spread, const std::string& destFolder,
                               const std::string& name, const std::string& format) {
    const std::string path = spreadPath(destFolder, name, format);
    if (path.empty()) return {};
    return writePending(
        path,
        [&](const ByteSink& sink, const ByteSink& kept) {
            if (format == "PNG")
                writePng(spread, sink);
            else if (format == "JPG")
                writeJpeg(spread, sink);
            else
                writeBmpWithRows(spread, sink, kept);  // `spread` outlives the file's closing
        },
        format == "BMP" ? kSmallWriteBlock : kWriteBlock);
}

void commitPending(PendingFile& file) {
    if (file.tempPath.empty()) return;
    try {
        refuseReadOnly(file.path);
        if (::rename(file.tempPath.c_str(), file.path.c_str()) != 0) {
            const int error = errno;
            throw systemFailure(Reason::FileWrite, "cannot replace " + file.path, error);
        }
    } catch (...) {
        discardPending(file);
        throw;
    }
    file.tempPath.clear();
}

void discardPending(PendingFile& file) noexcept {
    if (file.tempPath.empty()) return;
    ::unlink(file.tempPath.c_str());
    file.tempPath.clear();
}

void writeSpread(const Bitmap& spread, const std::string& destFolder, const std::string& name,
                 const std::string& format) {
    PendingFile file = writeSpreadPending(spread, destFolder, name, format);
    commitPending(file);
}

void writeFileAtomically(const std::string& path,
                         const std::function<void(const ByteSink&)>& produce) {
    PendingFile file =
        writePending(path, [&](const ByteSink& sink, const ByteSink&) { produce(sink); });
    commitPending(file);
}

}  // namespace fv
