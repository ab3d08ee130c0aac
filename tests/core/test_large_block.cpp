#include "common/LargeBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Blocks on either side of the sizes that change how a block is made (small pages below half a
// huge page, whole huge pages from there) are writable end to end, hold what is written, and the
// large ones start at a huge page (on Linux, where they are backed by huge pages).
TEST(LargeBlock, EverySizeIsWritableAndLargeOnesAligned)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    const std::size_t sizes[] = {1, 4095, kMiB - 1, kMiB, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 5 * kMiB + 3};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (const std::size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(zz::allocateLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
#ifdef __linux__
        if (size >= kMiB) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u) << size;
        }
#endif
        std::memset(block, static_cast<int>(blocks.size() + 1), size);
        blocks.emplace_back(block, size);
    }
    // All are written before any is read: no block overlaps another.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& [block, size] = blocks[i];
        EXPECT_EQ(block[0], i + 1) << size;
        EXPECT_EQ(block[size / 2], i + 1) << size;
        EXPECT_EQ(block[size - 1], i + 1) << size;
        zz::freeLargeBlock(block, size);
    }
}

} // namespace
