#include "common/LargeBlock.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zz {

namespace {

#ifdef __linux__
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this a block keeps to small pages. A block from half a huge page up takes a whole one, and
// one just above a huge page two: the rest is only address space until touched, or at most a
// megabyte unused, while every small page costs a fault when first touched (several microseconds on
// virtual machines), which the tables of a chunk of files would pay for every few kilobytes.
constexpr std::size_t kHugeFrom = kHugePage / 2;
#endif

} // namespace

void* allocateLargeBlock(std::size_t bytes)
{
#ifdef __linux__
    if (bytes >= kHugeFrom) {
        // Mapped on its own, a huge page longer than needed and cut to the alignment. Taken from
        // the C library's heap (aligned_alloc), the pieces cut off around aligned blocks and the
        // blocks freed stayed resident: tens of megabytes on a corpus of millions of types.
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        const std::size_t mapped = rounded + kHugePage;
        void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = (reinterpret_cast<std::uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
        const std::size_t lead = start - reinterpret_cast<std::uintptr_t>(at);
        if (lead > 0)
            ::munmap(at, lead);
        if (mapped - lead > rounded)
            ::munmap(reinterpret_cast<void*>(start + rounded), mapped - lead - rounded);
        void* block = reinterpret_cast<void*>(start);
        // Only advice: where huge pages are off or short, the block simply keeps small ones.
        ::madvise(block, rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(bytes);
}

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef __linux__
    if (bytes < 4 * kHugePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept
{
#ifdef __linux__
    if (bytes >= kHugeFrom) {
        ::munmap(block, (bytes + kHugePage - 1) & ~(kHugePage - 1));
        return;
    }
#endif
    ::operator delete(block);
}

} // namespace zz
