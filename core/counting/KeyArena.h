// Copies of texts kept side by side in a few large blocks: the keys of the engine's tables of
// texts (OrderedMap, and TypeTally when it outlives the text it counts). Used by one thread at a time.
#pragma once

#include "common/LargeBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

// A copy stays where it is until clear() or release(), so a table can hold views of its keys: a
// std::string per key took 32 bytes beside the text, and a heap block of its own for a long one.
class KeyArena
{
public:
    KeyArena() = default;
    KeyArena(KeyArena&& other) noexcept { swap(other); }
    KeyArena& operator=(KeyArena&& other) noexcept
    {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~KeyArena() { release(); }

    // A copy of text, valid until clear() or release().
    std::string_view copy(std::string_view text)
    {
        if (text.empty())
            return std::string_view("", 0);
        if (m_current == kNoBlock || m_used + text.size() > m_blocks[m_current].size) {
            ++m_current;
            if (m_current == m_blocks.size() || m_blocks[m_current].size < text.size()) {
                // Each new block as large as all before it, up to a huge page: a small table takes
                // little memory, a large one few blocks.
                const std::size_t size = std::max(std::clamp(m_allocated, kFirstBlock, kLargestBlock), text.size());
                m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(m_current),
                                Block {static_cast<char*>(allocateLargeBlock(size)), size});
                m_allocated += size;
            }
            m_used = 0;
        }
        char* at = m_blocks[m_current].data + m_used;
        std::memcpy(at, text.data(), text.size());
        m_used += text.size();
        return {at, text.size()};
    }

    // Forgets every copy and keeps the memory for the next ones.
    void clear() noexcept
    {
        m_current = kNoBlock;
        m_used = 0;
    }

    // Forgets every copy and frees the memory.
    void release() noexcept
    {
        for (const Block& b : m_blocks)
            freeLargeBlock(b.data, b.size);
        m_blocks.clear();
        m_allocated = 0;
        clear();
    }

    void swap(KeyArena& other) noexcept
    {
        m_blocks.swap(other.m_blocks);
        std::swap(m_current, other.m_current);
        std::swap(m_used, other.m_used);
        std::swap(m_allocated, other.m_allocated);
    }

private:
    struct Block
    {
        char* data; // not zeroed: written before read
        std::size_t size;
    };
    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
    static constexpr std::size_t kFirstBlock = 256;
    static constexpr std::size_t kLargestBlock = std::size_t(2) << 20;

    std::vector<Block> m_blocks;
    std::size_t m_current = kNoBlock; // the block being filled
    std::size_t m_used = 0; // bytes used in it
    std::size_t m_allocated = 0; // bytes of all blocks
};

} // namespace zz
