// Large buffers as their own anonymous mappings: see memory.h. Mappings start on a huge
// page boundary and ask for huge pages, since each small-page fault is costly and a page of
// pixels touches thousands of them.
#include "platform/memory.h"

#include <cstdint>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define FV_MAPPED_BUFFERS 1
#endif

namespace fv::platform {
namespace {

#if FV_MAPPED_BUFFERS
// Below this a buffer comes from new[]: the heap keeps small blocks cheaply and a mapping of
// its own would cost a system call for little.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
// The huge page size of x86-64 and arm64 with 4 KiB pages; an aligned start lets the kernel
// back the buffer with huge pages from its first byte.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uint8_t* mapAligned(std::size_t length) noexcept {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (length > SIZE_MAX - kHugePage) return nullptr;
    const std::size_t span = length + kHugePage - page;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // Cutting the tail too keeps the last, partial huge page on small pages, so a buffer is
    // never resident beyond its own length.
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - length;
    if (head > 0) ::munmap(raw, head);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* data = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(data, length, MADV_HUGEPAGE);  // advice only: small pages serve when refused
#endif
    return static_cast<std::uint8_t*>(data);
}
#endif

}  // namespace

void LargeFree::operator()(std::uint8_t* data) const noexcept {
#if FV_MAPPED_BUFFERS
    if (mappedBytes > 0) {
        ::munmap(data, mappedBytes);
        return;
    }
#endif
    delete[] data;
}

LargeBuffer allocateLarge(std::size_t bytes) noexcept {
#if FV_MAPPED_BUFFERS
    if (bytes >= kMapThreshold) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        if (bytes > SIZE_MAX - page) return LargeBuffer();
        const std::size_t length = (bytes + page - 1) / page * page;
        std::uint8_t* data = mapAligned(length);
        return data ? LargeBuffer(data, LargeFree{length}) : LargeBuffer();
    }
#endif
    return LargeBuffer(new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes]);
}

}  // namespace fv::platform
