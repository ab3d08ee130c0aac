// Counting the word types of one file: a table that a reading thread empties and reuses from file
// to file, keyed by views into the file's text, and the packed copy of its result that the run
// merges into the corpus counts. Each object is used by one thread at a time.
#pragma once

#include "TextHash.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// Nearly every token of a corpus is counted here. Nothing is allocated per type (a key is a view
// into the text, which outlives the count), the memory of one file is reused for the next, and
// the index is a flat table of (entry number, hash) pairs probed linearly.
class TypeTally
{
public:
    struct Entry
    {
        const char* data;
        std::size_t length;
        std::uint32_t hash; // hashText() of the type
        std::int64_t count;
        // headOf() the type: a type of up to 16 bytes is compared without reading the text, which in
        // a long file lies far away in memory.
        TextHead head;

        std::string_view type() const { return {data, length}; }
    };

    // The count of type, appended with 0 when absent. type's bytes must stay valid and unchanged
    // until reset().
    std::int64_t& slot(std::string_view type) { return slotWithHash(type, hashText(type)); }

    // slot() for running text, the hot path: type must be followed by kTextPadding readable bytes
    // (a view into a padded text), which lets hashing and comparing go without branches on the
    // length.
    std::int64_t& tokenSlot(std::string_view type)
    {
        const TextHead head = headOfPadded(type);
        return slotIn(type, head, hashWithHead(type, head));
    }

    std::int64_t& slotWithHash(std::string_view type, std::uint32_t hash) { return slotIn(type, headOf(type), hash); }

    // The count of type, or nullptr when absent.
    const std::int64_t* find(std::string_view type) const
    {
        if (m_entries.empty())
            return nullptr;
        const std::uint32_t hash = hashText(type);
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
            const Slot s = m_table[pos];
            if (s.index == kEmpty)
                return nullptr;
            if (s.hash == hash && sameType(m_entries[s.index], type, headOf(type)))
                return &m_entries[s.index].count;
        }
    }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The types in order of first appearance.
    const std::vector<Entry>& entries() const { return m_entries; }

    // Empties the tally and keeps its memory for the next file. Costs in proportion to the types
    // counted, not to the size the table has reached.
    void reset()
    {
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            std::size_t pos = m_entries[i].hash & mask;
            while (m_table[pos].index != i)
                pos = (pos + 1) & mask;
            // Deleting from a linear-probing table would need the run after the slot moved; here
            // every entry goes, so each slot is simply freed.
            m_table[pos] = Slot {kEmpty, 0};
        }
        m_entries.clear();
    }

private:
    static bool sameType(const Entry& e, std::string_view type, const TextHead& head)
    {
        return e.length == type.size() && e.head == head
            && (type.size() <= 16 || std::memcmp(e.data + 16, type.data() + 16, type.size() - 16) == 0);
    }

    std::int64_t& slotIn(std::string_view type, const TextHead& head, std::uint32_t hash)
    {
        if (2 * (m_entries.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        std::size_t pos = hash & mask;
        for (;;) {
            const Slot s = m_table[pos];
            if (s.index == kEmpty)
                break;
            if (s.hash == hash) {
                Entry& e = m_entries[s.index];
                if (sameType(e, type, head))
                    return e.count;
            }
            pos = (pos + 1) & mask;
        }
        if (m_entries.size() >= kMaxEntries)
            throw std::length_error("more distinct types in one file than a table can hold");
        m_entries.push_back(Entry {type.data(), type.size(), hash, 0, head});
        m_table[pos] = Slot {static_cast<std::uint32_t>(m_entries.size() - 1), hash};
        return m_entries.back().count;
    }

    struct Slot
    {
        std::uint32_t index; // entry number, kEmpty for a free slot
        std::uint32_t hash;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kMaxEntries = kEmpty - 1;

    void grow()
    {
        const std::size_t capacity = m_table.empty() ? 1024 : m_table.size() * 2;
        std::vector<Slot> table(capacity, Slot {kEmpty, 0});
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

    std::vector<Slot> m_table; // empty, or a power of two in size and at most half full
    std::vector<Entry> m_entries;
};

// The types of one file with their counts, in order of first appearance, copied out of a tally
// into one block of text so that the file's text can go: what a reading thread hands to the run.
struct PackedTypes
{
    struct Type
    {
        std::size_t offset; // into bytes
        std::size_t length;
        std::uint32_t hash; // hashText() of the type, kept so that merging need not hash again
        std::int64_t count;
    };

    std::string bytes;
    std::vector<Type> types;

    std::string_view text(const Type& t) const { return std::string_view(bytes).substr(t.offset, t.length); }

    static PackedTypes from(const TypeTally& tally)
    {
        PackedTypes packed;
        std::size_t total = 0;
        for (const TypeTally::Entry& e : tally.entries())
            total += e.length;
        packed.bytes.reserve(total);
        packed.types.reserve(tally.size());
        for (const TypeTally::Entry& e : tally.entries()) {
            packed.types.push_back(Type {packed.bytes.size(), e.length, e.hash, e.count});
            packed.bytes.append(e.data, e.length);
        }
        return packed;
    }
};

} // namespace zz
