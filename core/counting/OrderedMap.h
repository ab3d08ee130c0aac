// Insertion-ordered map from text to a value: the engine's type counts, keyword lists and effect
// sizes. Iteration follows first insertion; looking up an absent key adds nothing.
// Not thread-safe; each map belongs to one thread at a time (a worker fills it, the run merges it).
#pragma once

#include "common/LargeBlock.h"
#include "counting/KeyArena.h"
#include "counting/SlotIndex.h"
#include "counting/TextHash.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace zz {

// Every token of a corpus is looked up here, so the layout is chosen for that: the entries sit in
// segments that double in size and never move (no copy of the whole map when it grows, stable
// addresses), and a SlotIndex finds them. The standard unordered_map allocates a node per key and
// chases a pointer per probe, which made counting the slowest part of a run. The keys' texts sit
// side by side in a KeyArena and an entry views its key: a corpus of millions of types takes a
// few bytes a type beside its texts. A map moves but does not copy: nothing needs a second copy of
// a corpus's counts.
template <class V>
class OrderedMap
{
public:
    // A key and its value; the key's text belongs to the map and stays put until it is cleared.
    struct Entry
    {
        std::string_view first;
        V second;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        const_iterator& operator++()
        {
            ++m_index;
            ++m_at;
            if (m_at == m_segmentEnd && m_index < m_map->size())
                enterSegment();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }

    private:
        friend class OrderedMap;
        const_iterator(const OrderedMap* map, std::size_t index)
            : m_map(map)
            , m_index(index)
        {
            if (m_index < m_map->size())
                enterSegment();
        }
        void enterSegment()
        {
            const unsigned s = segmentOf(m_index);
            m_at = m_map->m_segments[s] + (m_index - segmentBase(s));
            m_segmentEnd = m_map->m_segments[s] + segmentSize(s);
        }

        const OrderedMap* m_map = nullptr;
        std::size_t m_index = 0;
        const Entry* m_at = nullptr;
        const Entry* m_segmentEnd = nullptr;
    };

    OrderedMap() = default;
    OrderedMap(OrderedMap&& other) noexcept { swap(other); }
    OrderedMap& operator=(OrderedMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    ~OrderedMap() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool contains(std::string_view key) const { return findIndex(key, hashText(key)) != SlotIndex::kNone; }

    // The value for key, or nullptr when absent.
    const V* find(std::string_view key) const
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == SlotIndex::kNone ? nullptr : &entry(i).second;
    }
    V* find(std::string_view key)
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == SlotIndex::kNone ? nullptr : &entry(i).second;
    }

    // The value for key, or a value-initialised V when absent; never inserts.
    V get(std::string_view key) const { return getWithHash(key, hashText(key)); }
    // get() for a key whose hashText() the caller already has.
    V getWithHash(std::string_view key, std::uint32_t hash) const
    {
        const std::uint32_t i = findIndex(key, hash);
        return i == SlotIndex::kNone ? V {} : entry(i).second;
    }

    // The value slot for key, appended with a value-initialised V when absent. The reference stays
    // valid until the map is cleared or destroyed.
    V& slot(std::string_view key) { return slotWithHash(key, hashText(key)); }

    // slot() for a key whose hashText() the caller already has.
    V& slotWithHash(std::string_view key, std::uint32_t hash) { return entry(indexWithHash(key, hash)).second; }

    // The entry number of key (0 for the first key added, then in order), appended with a
    // value-initialised V when absent; hash is its hashText().
    std::uint32_t indexWithHash(std::string_view key, std::uint32_t hash)
    {
        return m_index.findOrAdd(
            hash, m_size, [&](std::uint32_t i) { return sameText(entry(i).first, key); },
            [&] { appendEntry(key, V {}); });
    }

    // The entry number of key, or nullopt when absent.
    std::optional<std::uint32_t> indexOf(std::string_view key) const
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == SlotIndex::kNone ? std::nullopt : std::optional<std::uint32_t>(i);
    }

    // The key and the value of entry number index (below size()).
    std::string_view keyAt(std::uint32_t index) const { return entry(index).first; }
    V& valueAt(std::uint32_t index) { return entry(index).second; }
    const V& valueAt(std::uint32_t index) const { return entry(index).second; }

    void set(std::string_view key, V value) { slot(key) = std::move(value); }

    // A hint that the key with this hash is about to be looked up (see SlotIndex::prefetch).
    void prefetch(std::uint32_t hash) const { m_index.prefetch(hash); }

    // A second hint, some lookups after prefetch(hash): the entry that the key's first slot names,
    // whose text a lookup compares and whose value it changes.
    void prefetchEntry(std::uint32_t hash) const
    {
        if (const std::uint32_t i = m_index.firstEntry(hash); i != SlotIndex::kNone)
            __builtin_prefetch(&entry(i));
    }

    // Makes room for n entries in the index, so that filling the map does not rehash.
    void reserve(std::size_t n) { m_index.reserve(n); }

    void clear() noexcept
    {
        release();
        m_index.release();
        m_keys.release();
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    // Segment 0 holds entries 0..15, segment s > 0 holds 16 * 2^(s-1) entries from 16 * 2^(s-1).
    static constexpr unsigned kSegments = 30;

    static unsigned segmentOf(std::size_t i) { return static_cast<unsigned>(std::bit_width(i >> 4)); }
    static std::size_t segmentBase(unsigned s) { return s == 0 ? 0 : std::size_t(16) << (s - 1); }
    static std::size_t segmentSize(unsigned s) { return s == 0 ? 16 : std::size_t(16) << (s - 1); }

    Entry& entry(std::size_t i) const
    {
        const unsigned s = segmentOf(i);
        return m_segments[s][i - segmentBase(s)];
    }

    std::uint32_t findIndex(std::string_view key, std::uint32_t hash) const
    {
        return m_index.find(hash, [&](std::uint32_t i) { return sameText(entry(i).first, key); });
    }

    Entry& appendEntry(std::string_view key, const V& value)
    {
        const unsigned s = segmentOf(m_size);
        if (!m_segments[s])
            m_segments[s] = LargeBlockAllocator<Entry>().allocate(segmentSize(s));
        Entry* at = m_segments[s] + (m_size - segmentBase(s));
        std::construct_at(at, Entry {m_keys.copy(key), value});
        ++m_size;
        return *at;
    }

    // Destroys the entries; the index must be dropped or refilled after this.
    void release() noexcept
    {
        for (unsigned s = 0; s < kSegments && m_segments[s]; ++s) {
            const std::size_t base = segmentBase(s);
            const std::size_t used = m_size > base ? std::min(m_size - base, segmentSize(s)) : 0;
            std::destroy_n(m_segments[s], used);
            LargeBlockAllocator<Entry>().deallocate(m_segments[s], segmentSize(s));
            m_segments[s] = nullptr;
        }
        m_size = 0;
    }

    void swap(OrderedMap& other) noexcept
    {
        std::swap(m_segments, other.m_segments);
        std::swap(m_size, other.m_size);
        m_index.swap(other.m_index);
        m_keys.swap(other.m_keys);
    }

    Entry* m_segments[kSegments] = {};
    std::size_t m_size = 0;
    SlotIndex m_index {16};
    KeyArena m_keys;
};

// Counts of word types, in order of first appearance.
using TypeCounts = OrderedMap<std::int64_t>;

} // namespace zz
