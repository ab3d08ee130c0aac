// Memory for the engine's large tables and lists (the index, entries and keys of a corpus's type
// counts, the types kept of each file, the keywords of a scoring pass). Any thread; each block
// belongs to whoever allocated it.
#pragma once

#include <cstddef>
#include <new>

namespace zz {

// Allocates bytes; throws std::bad_alloc on failure. Blocks of half a huge page (1 MB) and more are
// mapped on their own, aligned to and backed by huge pages where the system offers them on request
// (Linux), and given back to the system when freed: a corpus's counts are looked up at random all
// over such a block, and with small pages nearly every lookup misses the address cache, and every
// page costs a fault when first touched.
void* allocateLargeBlock(std::size_t bytes);
// Frees a block from allocateLargeBlock() of that size.
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

// Asks for huge pages behind the whole pages of a large buffer that is about to be filled (a text of
// many megabytes read from a file): one fault per huge page instead of one per small page. Only
// advice; does nothing for small buffers or where the system has no such request.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// An allocator for standard containers on top of the two functions above.
template <class T>
struct LargeBlockAllocator
{
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    { }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeLargeBlock(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace zz
