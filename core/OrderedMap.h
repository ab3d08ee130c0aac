// Insertion-ordered map from text to a value: the engine's type counts, keyword lists and effect
// sizes. Iteration follows first insertion; looking up an absent key adds nothing.
// Not thread-safe; each map belongs to one thread at a time (a worker fills it, the run merges it).
#pragma once

#include "LargeBlock.h"
#include "TextHash.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

// Every token of a corpus is looked up here, so the layout is chosen for that: the entries sit in
// segments that double in size and never move (no copy of the whole map when it grows, stable
// addresses), and the index is a flat open-addressing table of (entry number, hash) pairs, probed
// linearly, that touches an entry only when the hashes agree. The standard unordered_map allocates
// a node per key and chases a pointer per probe, which made counting the slowest part of a run.
template <class V>
class OrderedMap
{
public:
    using Entry = std::pair<std::string, V>;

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
    OrderedMap(const OrderedMap& other) { *this = other; }
    OrderedMap& operator=(const OrderedMap& other)
    {
        if (this != &other) {
            clear();
            reserve(other.size());
            for (const auto& [k, v] : other)
                append(k, v, hashText(k));
        }
        return *this;
    }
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
    bool contains(std::string_view key) const { return findIndex(key, hashText(key)) != kEmpty; }

    // The value for key, or nullptr when absent.
    const V* find(std::string_view key) const
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == kEmpty ? nullptr : &entry(i).second;
    }
    V* find(std::string_view key)
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == kEmpty ? nullptr : &entry(i).second;
    }

    // The value for key, or fallback when absent; never inserts.
    V get(std::string_view key, V fallback = V {}) const { return getWithHash(key, hashText(key), fallback); }
    // get() for a key whose hashText() the caller already has.
    V getWithHash(std::string_view key, std::uint32_t hash, V fallback = V {}) const
    {
        const std::uint32_t i = findIndex(key, hash);
        return i == kEmpty ? fallback : entry(i).second;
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
        if (m_table.empty())
            growTable();
        std::size_t mask = m_table.size() - 1;
        std::size_t pos = hash & mask;
        for (;;) {
            const Slot s = m_table[pos];
            if (s.index == kEmpty)
                break;
            if (s.hash == hash && sameText(entry(s.index).first, key))
                return s.index;
            pos = (pos + 1) & mask;
        }
        if (2 * (m_size + 1) > m_table.size()) {
            growTable();
            mask = m_table.size() - 1;
            pos = hash & mask;
            while (m_table[pos].index != kEmpty)
                pos = (pos + 1) & mask;
        }
        appendEntry(key, V {});
        const auto added = static_cast<std::uint32_t>(m_size - 1);
        m_table[pos] = Slot {added, hash};
        return added;
    }

    // The entry number of key, or nullopt when absent.
    std::optional<std::uint32_t> indexOf(std::string_view key) const
    {
        const std::uint32_t i = findIndex(key, hashText(key));
        return i == kEmpty ? std::nullopt : std::optional<std::uint32_t>(i);
    }

    // The key and the value of entry number index (below size()).
    const std::string& keyAt(std::uint32_t index) const { return entry(index).first; }
    V& valueAt(std::uint32_t index) { return entry(index).second; }
    const V& valueAt(std::uint32_t index) const { return entry(index).second; }

    void set(std::string_view key, V value) { slot(key) = std::move(value); }

    // A hint that the key with this hash is about to be looked up: merging large maps is bound by
    // memory, and fetching a few slots ahead hides most of the wait.
    void prefetch(std::uint32_t hash) const
    {
        if (!m_table.empty())
            __builtin_prefetch(&m_table[hash & (m_table.size() - 1)]);
    }

    // A second hint, some lookups after prefetch(hash): the entry that the key's first slot names,
    // whose text a lookup compares and whose value it changes.
    void prefetchEntry(std::uint32_t hash) const
    {
        if (m_table.empty())
            return;
        const Slot s = m_table[hash & (m_table.size() - 1)];
        if (s.index != kEmpty)
            __builtin_prefetch(&entry(s.index));
    }

    // Makes room for n entries in the index, so that filling the map does not rehash.
    void reserve(std::size_t n)
    {
        std::size_t want = 16;
        while (want < 2 * n)
            want *= 2;
        if (want > m_table.size())
            rehash(want);
    }

    void clear() noexcept
    {
        release();
        m_table = {};
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    struct Slot
    {
        std::uint32_t index; // entry number, kEmpty for a free slot
        std::uint32_t hash; // hashText() of its key: most mismatches end here, and growth needs no rehashing
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    // Entry numbers are 32-bit; no corpus that fits in memory comes near.
    static constexpr std::size_t kMaxEntries = kEmpty - 1;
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
        if (m_table.empty())
            return kEmpty;
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
            const Slot s = m_table[pos];
            if (s.index == kEmpty)
                return kEmpty;
            if (s.hash == hash && sameText(entry(s.index).first, key))
                return s.index;
        }
    }

    // Appends a key known to be absent.
    void append(std::string_view key, const V& value, std::uint32_t hash)
    {
        if (2 * (m_size + 1) > m_table.size())
            growTable();
        const std::size_t mask = m_table.size() - 1;
        std::size_t pos = hash & mask;
        while (m_table[pos].index != kEmpty)
            pos = (pos + 1) & mask;
        appendEntry(key, value);
        m_table[pos] = Slot {static_cast<std::uint32_t>(m_size - 1), hash};
    }

    Entry& appendEntry(std::string_view key, const V& value)
    {
        if (m_size >= kMaxEntries)
            throw std::length_error("more distinct texts than one map can hold");
        const unsigned s = segmentOf(m_size);
        if (!m_segments[s])
            m_segments[s] = LargeBlockAllocator<Entry>().allocate(segmentSize(s));
        Entry* at = m_segments[s] + (m_size - segmentBase(s));
        std::construct_at(at, std::string(key), value);
        ++m_size;
        return *at;
    }

    void growTable() { rehash(m_table.empty() ? 16 : m_table.size() * 2); }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot, LargeBlockAllocator<Slot>> table(capacity, Slot {kEmpty, 0});
        const std::size_t mask = capacity - 1;
        for (const Slot& s : m_table) {
            if (s.index == kEmpty)
                continue;
            std::size_t pos = s.hash & mask;
            while (table[pos].index != kEmpty)
                pos = (pos + 1) & mask;
            table[pos] = s;
        }
        m_table.swap(table);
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
        m_table.swap(other.m_table);
    }

    Entry* m_segments[kSegments] = {};
    std::size_t m_size = 0;
    std::vector<Slot, LargeBlockAllocator<Slot>> m_table; // empty, or a power of two in size and at most half full
};

// Counts of word types, in order of first appearance.
using TypeCounts = OrderedMap<std::int64_t>;

} // namespace zz
