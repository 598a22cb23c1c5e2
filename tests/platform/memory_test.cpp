// Large buffers: any size either gives usable memory or fails with null, never throws or
// wraps; mapped and heap buffers both free through the one deleter.
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace fv::platform {
namespace {

TEST(LargeBuffer, GivesUsableMemoryOrNullForAnySize) {
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{4095}, (std::size_t{1} << 20) - 1,
          std::size_t{1} << 20, (std::size_t{5} << 20) + 3}) {
        LargeBuffer buffer = allocateLarge(bytes);
        ASSERT_TRUE(buffer) << bytes;
        const std::size_t used = bytes == 0 ? 1 : bytes;
        std::memset(buffer.get(), 0xA5, used);
        EXPECT_EQ(buffer[used - 1], 0xA5) << bytes;
    }
    // Sizes no system can give, up to where rounding up to a page would wrap.
    for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 4096, SIZE_MAX / 2, std::size_t{1} << 62})
        EXPECT_FALSE(allocateLarge(bytes)) << bytes;
}

TEST(LargeBuffer, AdoptsPlainArrays) {
    LargeBuffer adopted(new std::uint8_t[16]);  // the default deleter frees new[] memory
    adopted[15] = 1;
    LargeBuffer mapped = allocateLarge(std::size_t{3} << 20);
    ASSERT_TRUE(mapped);
    mapped = std::move(adopted);  // frees the mapping, keeps the array
    EXPECT_EQ(mapped[15], 1);
}

TEST(AvailableMemory, SomeButNoMoreThanTheMachineHas) {
    const std::uint64_t machine = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                  static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t available = availableMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, machine);
}

}  // namespace
}  // namespace fv::platform
