// POSIX side of files.h: read(), gathering writev() with the disk writes started as the data
// grows (Linux's sync_file_range), fdatasync() before a file is put in place and fsync() of its
// folder after; unnamed files (Linux's O_TMPFILE) linked in through
// /proc/self/fd, hidden named files elsewhere; flock() on a folder for a run's lock.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/utf.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace fv::platform {
namespace {

// Pieces of one gathering write: the system's limit.
constexpr std::size_t kMaxPieces = IOV_MAX;
// Kept pieces shorter than this are copied instead: an entry of their own in the gathering
// write would cost more than the copy.
constexpr std::size_t kMinKeptPiece = 4096;
// Longest part of the target's name kept in a hidden name, so that the added prefix and suffix
// do not push a long but valid name past the file system's limit.
constexpr std::size_t kMaxHiddenStem = 64;
// Fresh hidden names tried before creating the file counts as failed.
constexpr int kNameAttempts = 16;
// What ends every hidden name; removeLeftovers() takes nothing else.
constexpr std::string_view kHiddenSuffix = ".folivane-part";
constexpr std::size_t kRandomDigits = 16;

Failure systemFailure(Reason reason, const std::string& what, int error) {
    return Failure(reason, what + ": " + std::strerror(error));
}

// The folder part of a path with its separator ("" for a bare name), and the name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string folderOrDot(const std::string& folderPart) {
    return folderPart.empty() ? std::string(".") : folderPart;
}

std::string hiddenPathFor(const std::string& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const auto [folder, name] = splitPath(path);
    char digits[kRandomDigits + 2];
    std::snprintf(digits, sizeof digits, ".%016llx", static_cast<unsigned long long>(random()));
    return folder + "." + utf8Prefix(name, kMaxHiddenStem) + digits + std::string(kHiddenSuffix);
}

// A new file for `path`, in its folder: unnamed where the file system has such files, else
// under a fresh hidden name, which `hidden` then holds. `access` is O_WRONLY or O_RDWR.
int openUnnamedOrHidden(const std::string& path, int access, mode_t mode, std::string& hidden) {
    int error = 0;
#ifdef O_TMPFILE
    const int fd =
        ::open(folderOrDot(splitPath(path).first).c_str(), O_TMPFILE | access | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    error = errno;
    // A file system without unnamed files says so in one of these ways; any other error is
    // the folder's own and a named file would meet it too.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        throw systemFailure(Reason::FileOpen, "cannot create " + path, error);
#endif
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        hidden = hiddenPathFor(path);
        const int named = ::open(hidden.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (named >= 0) return named;
        error = errno;
        if (error != EEXIST) break;
    }
    hidden.clear();
    throw systemFailure(Reason::FileOpen, "cannot create " + path, error);
}

bool isHiddenName(std::string_view name) {
    if (name.size() < 1 + 1 + kRandomDigits + kHiddenSuffix.size() || name.front() != '.')
        return false;
    if (!name.ends_with(kHiddenSuffix)) return false;
    const std::string_view digits =
        name.substr(name.size() - kHiddenSuffix.size() - kRandomDigits, kRandomDigits);
    if (name[name.size() - kHiddenSuffix.size() - kRandomDigits - 1] != '.') return false;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Written bytes after which their way to the disk is started, so that the flush before a file
// is put in place finds little left to wait for: large enough to cost a system call per
// several blocks, small enough that a flush waits for a fraction of a large spread.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

// Bytes a spool gathers before a write, and reads back at once.
constexpr std::size_t kSpoolBlock = std::size_t{1} << 20;

// Flushes a folder's entries, so that a name put there survives a crash. File systems that
// cannot flush a folder (EINVAL) have nothing to flush.
void flushFolder(const std::string& folder, const std::string& path) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the name is in place; the folder can no longer be opened to flush it
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL && error != EROFS)
        throw systemFailure(Reason::FileWrite, "cannot replace " + path, error);
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------

namespace {

// A regular file open for reading, with its size. A folder, a FIFO or a device is refused
// before any read, so nothing blocks.
struct OpenedFile {
    explicit OpenedFile(const std::string& path) : path(path) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) throw fail(Reason::FileOpen, "cannot open", errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw failClosing(Reason::FileRead, "cannot read", errno);
        if (S_ISDIR(st.st_mode)) throw failClosing(Reason::FileRead, "cannot read", EISDIR);
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            throw Failure(Reason::FileRead, "cannot read " + path + ": not a file");
        }
        size = static_cast<std::uint64_t>(st.st_size);
    }
    ~OpenedFile() { ::close(fd); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    Failure fail(Reason reason, const char* what, int error) const {
        return systemFailure(reason, std::string(what) + " " + path, error);
    }
    Failure failClosing(Reason reason, const char* what, int error) const {
        ::close(fd);
        return fail(reason, what, error);
    }

    // Up to `wanted` bytes from the start; a file that shrinks meanwhile gives what it holds.
    FileBytes read(std::size_t wanted) const {
        FileBytes file;
        file.data = allocateLarge(wanted);
        if (!file.data)
            throw Failure(Reason::OutOfMemory, "cannot read " + path + ": out of memory");
        while (file.size < wanted) {
            const ssize_t got = ::read(fd, file.data.get() + file.size, wanted - file.size);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw fail(Reason::FileRead, "cannot read", errno);
            if (got == 0) break;
            file.size += static_cast<std::size_t>(got);
        }
        return file;
    }

    const std::string& path;
    int fd = -1;
    std::uint64_t size = 0;
};

}  // namespace

FileBytes readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    const OpenedFile file(path);
    if (file.size > maxBytes)
        throw Failure(Reason::TooLarge, "cannot read " + path + ": file too large");
    return file.read(static_cast<std::size_t>(file.size));
}

FileStart readFileStart(const std::string& path, std::size_t maxBytes) {
    const OpenedFile file(path);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(file.size, maxBytes));
    return {file.read(wanted), file.size};
}

bool isReadOnlyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string whyNotWritable(const std::string& path) {
    if (::access(path.c_str(), W_OK | X_OK) == 0) return {};
    return std::strerror(errno);
}

// ---- Writing ---------------------------------------------------------------------------------

struct NewFile::State {
    std::string path;    // the target, as the user knows it
    std::string folder;  // its folder part, with the separator; empty for a bare name
    std::string hidden;  // the hidden name while the file waits under one; empty when unnamed
    int fd = -1;
    bool placed = false;

    std::size_t block = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t used = 0;
    std::array<iovec, kMaxPieces> pieces;  // what the next writev() writes, in file order
    std::size_t count = 0;
    std::uint64_t written = 0;      // bytes in the file
    std::uint64_t writtenBack = 0;  // bytes whose way to the disk has been started

    Failure writeFailure(int error) const {
        return systemFailure(Reason::FileWrite, "cannot write " + path, error);
    }

    // Appends a piece, joined to the last one where it continues it in memory.
    void add(const std::uint8_t* data, std::size_t size) {
        if (count > 0) {
            iovec& last = pieces[count - 1];
            if (static_cast<const std::uint8_t*>(last.iov_base) + last.iov_len == data) {
                last.iov_len += size;
                return;
            }
        }
        if (count == kMaxPieces) flush();
        pieces[count++] = iovec{const_cast<std::uint8_t*>(data), size};
    }

    void flush() {
        iovec* next = pieces.data();
        std::size_t left = count;
        while (left > 0) {
            const ssize_t done = ::writev(fd, next, static_cast<int>(left));
            if (done < 0 && errno == EINTR) continue;
            if (done < 0) throw writeFailure(errno);
            // A short write: skip what went out and go on from there.
            auto out = static_cast<std::size_t>(done);
            written += out;
            while (left > 0 && out >= next->iov_len) {
                out -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + out;
                next->iov_len -= out;
            }
        }
        count = 0;
        used = 0;
        startWriteback();
    }

    // Starts the disk writes of what was written since the last start, without waiting for
    // them: a large file's data is then mostly on the disk by the time finish() flushes it.
    // Advice only: where the system cannot, the flush does it all.
    void startWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
        if (written - writtenBack < kWritebackStep) return;
        ::sync_file_range(fd, static_cast<off_t>(writtenBack),
                          static_cast<off_t>(written - writtenBack), SYNC_FILE_RANGE_WRITE);
        writtenBack = written;
#endif
    }

    void writeAll(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t done = ::write(fd, data, size);
            if (done < 0 && errno == EINTR) continue;
            if (done < 0) throw writeFailure(errno);
            data += done;
            size -= static_cast<std::size_t>(done);
            written += static_cast<std::size_t>(done);
        }
        startWriteback();
    }

    void closeFd() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Gives the unnamed file the name `name` in its folder; false with errno set on failure.
    bool linkUnnamed(const std::string& name) const {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != ENOENT) return false;
        // No /proc: only a process allowed to link by descriptor gets further.
        return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }
};

NewFile::NewFile(const std::string& path, std::size_t block) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.folder = splitPath(path).first;
    s.block = block;
    s.buffer.reset(new (std::nothrow) std::uint8_t[block]);
    if (!s.buffer) throw Failure(Reason::OutOfMemory, "cannot write " + path + ": out of memory");
    s.fd = openUnnamedOrHidden(path, O_WRONLY, 0666, s.hidden);
}

NewFile::~NewFile() {
    discard();
}

NewFile::NewFile(NewFile&&) noexcept = default;

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        discard();
        state_ = std::move(other.state_);
    }
    return *this;
}

void NewFile::put(const std::uint8_t* data, std::size_t size) {
    State& s = *state_;
    if (size >= s.block) {
        s.flush();
        s.writeAll(data, size);
        return;
    }
    if (s.used + size > s.block || s.count == kMaxPieces) s.flush();
    std::uint8_t* at = s.buffer.get() + s.used;
    std::memcpy(at, data, size);
    s.used += size;
    s.add(at, size);
}

void NewFile::keep(const std::uint8_t* data, std::size_t size) {
    if (size < kMinKeptPiece) {
        put(data, size);
        return;
    }
    state_->add(data, size);
}

void NewFile::finish() {
    State& s = *state_;
    s.flush();
    int rc;
    do {
        rc = ::fdatasync(s.fd);
    } while (rc != 0 && errno == EINTR);
    // EINVAL: a file that cannot be flushed (a pipe-like or memory-only file system).
    if (rc != 0 && errno != EINVAL) throw s.writeFailure(errno);
}

void NewFile::commit() {
    State& s = *state_;
    try {
        if (s.hidden.empty()) {
            if (!s.linkUnnamed(s.path)) {
                if (errno != EEXIST)
                    throw systemFailure(Reason::FileWrite, "cannot replace " + s.path, errno);
                // A file of that name is there: the new one gets a hidden name first, which
                // the rename below then puts over it in one step.
                std::string hidden = hiddenPathFor(s.path);
                if (!s.linkUnnamed(hidden))
                    throw systemFailure(Reason::FileWrite, "cannot replace " + s.path, errno);
                s.hidden = std::move(hidden);
            }
        }
        if (!s.hidden.empty()) {
            if (::rename(s.hidden.c_str(), s.path.c_str()) != 0)
                throw systemFailure(Reason::FileWrite, "cannot replace " + s.path, errno);
            s.hidden.clear();
        }
        s.placed = true;
        s.closeFd();
        flushFolder(folderOrDot(s.folder), s.path);
    } catch (...) {
        discard();
        throw;
    }
}

void NewFile::discard() noexcept {
    if (!state_) return;
    State& s = *state_;
    if (!s.placed && !s.hidden.empty()) ::unlink(s.hidden.c_str());
    s.hidden.clear();
    s.closeFd();
}

const std::string& NewFile::path() const {
    return state_->path;
}

// ---- Spooling -------------------------------------------------------------------------------

SpoolFile::SpoolFile(const std::string& path) : path_(path) {
    buffer_.reset(new (std::nothrow) std::uint8_t[kSpoolBlock]);
    if (!buffer_) throw Failure(Reason::OutOfMemory, "cannot write " + path + ": out of memory");
    // A hidden name is gone again before anything is written.
    std::string hidden;
    fd_ = openUnnamedOrHidden(path, O_RDWR, 0600, hidden);
    if (!hidden.empty()) ::unlink(hidden.c_str());
}

SpoolFile::~SpoolFile() {
    if (fd_ >= 0) ::close(fd_);
}

void SpoolFile::put(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (used_ == kSpoolBlock) flush();
        const std::size_t n = std::min(size, kSpoolBlock - used_);
        std::memcpy(buffer_.get() + used_, data, n);
        used_ += n;
        size_ += n;
        data += n;
        size -= n;
    }
}

void SpoolFile::flush() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemFailure(Reason::FileWrite, "cannot write " + path_, errno);
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void SpoolFile::replay(const std::function<void(const std::uint8_t*, std::size_t)>& take) {
    flush();
    std::uint64_t offset = 0;
    while (offset < size_) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kSpoolBlock, size_ - offset));
        const ssize_t n = ::pread(fd_, buffer_.get(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw systemFailure(Reason::FileRead, "cannot read back " + path_, n < 0 ? errno : EIO);
        take(buffer_.get(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

Leftovers removeLeftovers(const std::string& folder) {
    Leftovers result;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return result;
    const int dirFd = ::dirfd(dir);
    const uid_t user = ::geteuid();
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isHiddenName(entry->d_name)) continue;
        // A file a run of ours made: a regular file under no other name, of this user, that
        // it could write. A look-alike (a link to a file kept elsewhere, someone else's file,
        // a read-only file, a folder) is not ours to remove, whatever its name.
        struct stat st {};
        const bool ours = ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == user &&
                          (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        (ours ? found : result.kept).emplace_back(entry->d_name);
    }
    for (const std::string& name : found) {
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++result.removed;
        else
            result.kept.push_back(name);
    }
    ::closedir(dir);
    std::sort(result.kept.begin(), result.kept.end());
    return result;
}

// ---- Folder locks ----------------------------------------------------------------------------

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor ends the lock
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::optional<FolderLock> FolderLock::tryTake(const std::string& folder) {
    const int fd = ::open(folderOrDot(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw systemFailure(Reason::FileOpen, "cannot open " + folder, errno);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return std::nullopt;
    }
    // Any other error: a file system without locks, where the lock is held without effect.
    return FolderLock(fd);
}

}  // namespace fv::platform
