// Files as the engine reads and writes them: a page file read whole, and a new file that comes
// into sight under its name only once it is complete and on the disk. The rules (which file may
// be replaced, what a failure means to a run) stay with the callers; this keeps the system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace fv::platform {

struct FileBytes {
    LargeBuffer data;
    std::size_t size = 0;
    std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// The whole regular file at `path`, in one read of its size; a file that shrinks while it is
// read gives what it still holds. A folder, a FIFO or a device is never read, so nothing blocks.
// Throws Failure: FileOpen or FileRead ("cannot open PATH: reason"), TooLarge beyond `maxBytes`,
// OutOfMemory.
FileBytes readWholeFile(const std::string& path, std::uint64_t maxBytes);

// The first bytes of the regular file at `path`, at most `maxBytes` of them, with the file's
// size. Throws as readWholeFile does.
struct FileStart {
    FileBytes start;
    std::uint64_t fileSize = 0;
};
FileStart readFileStart(const std::string& path, std::size_t maxBytes);

// An existing regular file that has no write bit for anyone.
bool isReadOnlyFile(const std::string& path);

// Whether two paths name the same existing folder (the same object, whatever the texts).
bool sameFolder(const std::string& a, const std::string& b);

// Why the current user may not create files in the folder `path`: the system's reason, or
// empty when they may.
std::string whyNotWritable(const std::string& path);

// A file being made for `path` in that path's folder. Where the file system allows it, it has
// no name until commit() links it in, so a crash leaves nothing behind; elsewhere it waits
// under a hidden name ".NAME.RANDOM.folivane-part", which removeLeftovers() recognises.
// Bytes are gathered in a block and written with gathering writes, in file order.
class NewFile {
  public:
    // Throws Failure(FileOpen, "cannot create PATH: reason"). `block`: bytes gathered before a
    // write.
    NewFile(const std::string& path, std::size_t block);
    ~NewFile();  // discards what was not committed
    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;

    // Bytes valid only during the call.
    void put(const std::uint8_t* data, std::size_t size);
    // Bytes that stay valid and unchanged until finish() returns: written from where they are.
    void keep(const std::uint8_t* data, std::size_t size);
    // Writes what is gathered and flushes the file's data to the disk. Throws
    // Failure(FileWrite, "cannot write PATH: reason").
    void finish();
    // Puts the finished file in place over `path` (replacing any file there) and flushes the
    // folder, so the name survives a crash too. Throws Failure(FileWrite, "cannot replace PATH:
    // reason") and then has discarded the file.
    void commit();
    // Removes the file if it is not in place. Never throws.
    void discard() noexcept;

    const std::string& path() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Bytes put aside on the disk beside `path` in a file that has no name (so nothing is left of
// it, whatever happens), to be read back once, in order: a compressed page waiting for its turn
// in a file of many pages.
class SpoolFile {
  public:
    // Throws Failure(FileOpen, "cannot create PATH: reason").
    explicit SpoolFile(const std::string& path);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Throws Failure(FileWrite, "cannot write PATH: reason").
    void put(const std::uint8_t* data, std::size_t size);
    std::uint64_t size() const { return size_; }
    // Everything put, from the start, in blocks. Throws Failure(FileRead) and what `take` throws.
    void replay(const std::function<void(const std::uint8_t* data, std::size_t size)>& take);

  private:
    void flush();

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;
};

// What removeLeftovers did in a folder.
struct Leftovers {
    std::size_t removed = 0;
    // Names of the hidden files' pattern that no run of ours can have left, so they stay: not
    // a regular file, a file with other links to it, a file of another user, a read-only
    // file, or one that could not be removed. In byte order.
    std::vector<std::string> kept;
};

// Removes the hidden files that NewFile leaves in `folder` when a process dies before it
// commits or discards them: writable regular files of their name pattern with a single link,
// owned by the user running this. Only for a folder that no process is writing into: the caller
// holds its FolderLock.
Leftovers removeLeftovers(const std::string& folder);

// An advisory lock on a folder that holds for the life of the process that took it, and no
// longer: a crash never leaves a folder locked.
class FolderLock {
  public:
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;

    // The lock, or nothing when another holder has it. Throws Failure(FileOpen) when the
    // folder cannot be opened.
    static std::optional<FolderLock> tryTake(const std::string& folder);

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace fv::platform
