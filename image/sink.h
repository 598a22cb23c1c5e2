// Where writers put their bytes. A writer calls the sink as its output grows; the sink throws
// Failure(FileWrite) when the bytes cannot be kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fv {

using ByteSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

}  // namespace fv
