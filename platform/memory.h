// Memory for page-sized buffers (pixels, whole page files). Large buffers are mapped straight
// from the system and unmapped on free, so a freed page leaves the process at once and never
// lingers in the heap; small ones come from new[]. No pooling, no reuse between buffers. Also
// how much memory the system has available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fv::platform {

// Frees what allocateLarge gave. `mappedBytes` is the length of a mapping, or 0 for memory from
// new[], so a default deleter also owns a plain new[] buffer.
struct LargeFree {
    std::size_t mappedBytes = 0;
    void operator()(std::uint8_t* data) const noexcept;
};

using LargeBuffer = std::unique_ptr<std::uint8_t[], LargeFree>;

// An uninitialised buffer of at least `bytes` bytes (one byte for zero), or null when the
// system has no memory for it. Never throws.
LargeBuffer allocateLarge(std::size_t bytes) noexcept;

// Bytes the process could take now without pushing others out of memory: what the system
// counts as available, or less where the process's control group allows less. 0 when the
// system does not say.
std::uint64_t availableMemory();

}  // namespace fv::platform
