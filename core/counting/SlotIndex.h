// The index of the engine's insertion-ordered tables of texts (TypeTally, OrderedMap): it finds an
// entry's number from its hash. Not thread-safe; it belongs to its table.
#pragma once

#include "common/LargeBlock.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zz {

// A flat array of (entry number, hash) slots, a power of two in size, at most three quarters full,
// probed linearly: a lookup reads one slot or a few neighbours in the same cache line in the common
// case, and touches an entry only when the hashes agree. The standard unordered containers allocate
// a node per key and chase a pointer per probe. (At most half full, the index of a corpus of
// millions of types took twice the memory, and filling it took longer than the probes it saved.)
class SlotIndex
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // Entry numbers are 32-bit; no corpus that fits in memory comes near.
    static constexpr std::size_t kMaxEntries = kNone - 1;

    // firstCapacity: the size of the array when the first entry comes (a power of two).
    explicit SlotIndex(std::size_t firstCapacity)
        : m_firstCapacity(firstCapacity)
    { }

    // The number of the entry with this hash for which same(number) holds, or kNone.
    template <class Same>
    std::uint32_t find(std::uint32_t hash, Same same) const
    {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
            const Slot s = m_slots[pos];
            if (s.index == kNone)
                return kNone;
            if (s.hash == hash && same(s.index))
                return s.index;
        }
    }

    // find(); when absent, entry number `entries` (the count of entries so far) is recorded under
    // hash, added() is called before that and `entries` returned.
    template <class Same, class Add>
    std::uint32_t findOrAdd(std::uint32_t hash, std::size_t entries, Same same, Add added)
    {
        if (!holds(entries + 1, m_slots.size()))
            rehash(m_slots.empty() ? m_firstCapacity : m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t pos = hash & mask;
        for (;; pos = (pos + 1) & mask) {
            const Slot s = m_slots[pos];
            if (s.index == kNone)
                break;
            if (s.hash == hash && same(s.index))
                return s.index;
        }
        if (entries >= kMaxEntries)
            throw std::length_error("more distinct texts than one table can hold");
        added();
        const auto index = static_cast<std::uint32_t>(entries);
        m_slots[pos] = Slot {index, hash};
        return index;
    }

    // Hints that the entry with this hash is about to be looked up: merging and counting are bound
    // by memory, and fetching the slot some lookups ahead hides most of the wait.
    void prefetch(std::uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

    // The entry number in hash's first slot, or kNone: what to fetch ahead a few lookups after
    // prefetch(), whose slot has arrived by then.
    std::uint32_t firstEntry(std::uint32_t hash) const
    {
        return m_slots.empty() ? kNone : m_slots[hash & (m_slots.size() - 1)].index;
    }

    // Room for n entries without growing.
    void reserve(std::size_t n)
    {
        std::size_t capacity = m_firstCapacity;
        while (!holds(n, capacity))
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // Frees the slot of entry number index. Only while every entry goes: linear probing would need
    // the slots after it moved to delete just one.
    void forget(std::uint32_t index, std::uint32_t hash)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t pos = hash & mask;
        while (m_slots[pos].index != index)
            pos = (pos + 1) & mask;
        m_slots[pos] = Slot {kNone, 0};
    }

    // Drops the array and its memory.
    void release() { m_slots = {}; }

    void swap(SlotIndex& other) noexcept
    {
        m_slots.swap(other.m_slots);
        std::swap(m_firstCapacity, other.m_firstCapacity);
    }

private:
    struct Slot
    {
        std::uint32_t index; // entry number, kNone for a free slot
        std::uint32_t hash; // of its entry: most mismatches end here, and growing needs no rehashing
    };

    // Whether an array of capacity slots may hold entries entries: at most three quarters full,
    // so that a probe soon meets a free slot.
    static bool holds(std::size_t entries, std::size_t capacity) { return 4 * entries <= 3 * capacity; }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot, LargeBlockAllocator<Slot>> grown(capacity, Slot {kNone, 0});
        const std::size_t mask = capacity - 1;
        for (const Slot& s : m_slots) {
            if (s.index == kNone)
                continue;
            std::size_t pos = s.hash & mask;
            while (grown[pos].index != kNone)
                pos = (pos + 1) & mask;
            grown[pos] = s;
        }
        m_slots.swap(grown); // not "slots": Qt defines that word away
    }

    std::vector<Slot, LargeBlockAllocator<Slot>> m_slots; // empty before the first entry
    std::size_t m_firstCapacity;
};

} // namespace zz
