// Counting word types: the table that a reading thread fills for one file (keyed by views into the
// file's text) or for a chunk of files (keeping copies of its keys), and the pool that hands
// chunk tallies between the reading threads and the run. A tally is used by one thread at a time.
#pragma once

#include "common/LargeBlock.h"
#include "common/Tuning.h"
#include "counting/KeyArena.h"
#include "counting/SlotIndex.h"
#include "counting/TextHash.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace zz {

// Nearly every token of a corpus is counted here. Nothing is allocated per type (a key is a view
// into the text, which outlives the count), the memory of one file is reused for the next, and a
// SlotIndex finds the entries.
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

    // ownKeys: the tally keeps copies of its keys (see KeyArena), so that it can count several
    // texts one after another; otherwise its keys are views into the text counted.
    explicit TypeTally(bool ownKeys = false)
        : m_ownKeys(ownKeys)
    { }

    // Whether the tally copies the keys it adds from now on, until reset() (the copies live until
    // then): for texts made only for the counting, such as joined word sequences.
    bool ownsKeys() const { return m_ownKeys; }
    void setOwnsKeys(bool own) { m_ownKeys = own; }

    // The count of type, appended with 0 when absent. Unless the tally owns its keys, type's bytes
    // must stay valid and unchanged until reset().
    std::int64_t& slot(std::string_view type) { return slotWithHash(type, hashText(type)); }

    std::int64_t& slotWithHash(std::string_view type, std::uint32_t hash) { return slotIn(type, headOf(type), hash); }

    // Adds 1 to the count of each token of a batch: the hot path of running text. Each token must be
    // followed by kTextPadding readable bytes (a view into a padded text), which lets hashing and
    // comparing go without branches on the length. The heads and hashes of the whole batch come
    // first and the table's slots are fetched ahead, so that the lookups find them in the cache.
    // onCounted, when given, receives the entry number of each token's type in turn (up to 1024 at
    // a time).
    template <class Batch>
    void countTokens(const Batch& tokens,
                     const std::function<void(std::span<const std::uint32_t>)>* onCounted = nullptr)
    {
        constexpr std::size_t kMax = 1024;
        // Left uninitialised: a batch may be one token long (an annotated token), where clearing
        // 16 KB would cost more than the counting.
        union Heads {
            Heads() { }
            TextHead at[kMax];
        } heads;
        std::uint32_t hashes[kMax];
        for (std::size_t done = 0; done < tokens.size(); done += kMax) {
            const std::size_t n = std::min(kMax, tokens.size() - done);
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view token = tokens[done + i];
                heads.at[i] = headOfPadded(token);
                hashes[i] = hashWithHead(token, heads.at[i]);
            }
            // Slots some tokens ahead, then the entries they name a few tokens ahead.
            constexpr std::size_t kAhead = tuning::kSlotAhead, kEntryAhead = tuning::kEntryAhead;
            for (std::size_t i = 0; i < n && i < kAhead; ++i)
                prefetch(hashes[i]);
            for (std::size_t i = 0; i < n && i < kEntryAhead; ++i)
                prefetchEntry(hashes[i]);
            if (!onCounted) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (i + kAhead < n)
                        prefetch(hashes[i + kAhead]);
                    if (i + kEntryAhead < n)
                        prefetchEntry(hashes[i + kEntryAhead]);
                    ++slotIn(tokens[done + i], heads.at[i], hashes[i]);
                }
                continue;
            }
            // The hashes are no longer needed: their room takes the entry numbers.
            for (std::size_t i = 0; i < n; ++i) {
                if (i + kAhead < n)
                    prefetch(hashes[i + kAhead]);
                if (i + kEntryAhead < n)
                    prefetchEntry(hashes[i + kEntryAhead]);
                const std::uint32_t index = indexIn(tokens[done + i], heads.at[i], hashes[i]);
                ++m_entries[index].count;
                hashes[i] = index;
            }
            (*onCounted)(std::span<const std::uint32_t>(hashes, n));
        }
    }

    // The entry number (in order of first appearance) of the type of an entry of another tally,
    // appended with count 0 when absent.
    std::uint32_t indexOfEntry(const Entry& e) { return indexIn(e.type(), e.head, e.hash); }
    Entry& entryAt(std::uint32_t index) { return m_entries[index]; }

    // Adds the counts of other's types to this tally's, new types appended in other's order; the
    // slots and entries fetched ahead, as in countTokens.
    void addAll(const TypeTally& other)
    {
        const Entries& from = other.m_entries;
        for (std::size_t t = 0; t < from.size(); ++t) {
            if (t + tuning::kSlotAhead < from.size())
                prefetch(from[t + tuning::kSlotAhead].hash);
            if (t + tuning::kEntryAhead < from.size())
                prefetchEntry(from[t + tuning::kEntryAhead].hash);
            m_entries[indexOfEntry(from[t])].count += from[t].count;
        }
    }

    // Hints that the type with this hash is about to be looked up: prefetch() some lookups ahead,
    // prefetchEntry() a few (it reads the slot that prefetch() fetched).
    void prefetch(std::uint32_t hash) const { m_index.prefetch(hash); }
    void prefetchEntry(std::uint32_t hash) const
    {
        if (const std::uint32_t i = m_index.firstEntry(hash); i != SlotIndex::kNone)
            __builtin_prefetch(&m_entries[i]);
    }

    // Makes room for n types, so that counting up to that many allocates nothing more. Only on an
    // empty tally.
    void reserve(std::size_t n)
    {
        if (!m_entries.empty())
            return;
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    // The count of type, or nullptr when absent.
    const std::int64_t* find(std::string_view type) const
    {
        const TextHead head = headOf(type);
        const std::uint32_t i
            = m_index.find(hashText(type), [&](std::uint32_t at) { return sameType(m_entries[at], type, head); });
        return i == SlotIndex::kNone ? nullptr : &m_entries[i].count;
    }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The types in order of first appearance.
    using Entries = std::vector<Entry, LargeBlockAllocator<Entry>>;
    const Entries& entries() const { return m_entries; }

    // Empties the tally and keeps its memory for the next file. Costs in proportion to the types
    // counted, not to the size the table has reached.
    void reset()
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index.forget(static_cast<std::uint32_t>(i), m_entries[i].hash);
        m_entries.clear();
        m_keys.clear();
    }

private:
    static bool sameType(const Entry& e, std::string_view type, const TextHead& head)
    {
        return e.length == type.size() && e.head == head
            && (type.size() <= 16 || std::memcmp(e.data + 16, type.data() + 16, type.size() - 16) == 0);
    }

    std::int64_t& slotIn(std::string_view type, const TextHead& head, std::uint32_t hash)
    {
        return m_entries[indexIn(type, head, hash)].count;
    }

    std::uint32_t indexIn(std::string_view type, const TextHead& head, std::uint32_t hash)
    {
        return m_index.findOrAdd(
            hash, m_entries.size(), [&](std::uint32_t i) { return sameType(m_entries[i], type, head); },
            [&] {
                const std::string_view key = m_ownKeys ? m_keys.copy(type) : type;
                m_entries.push_back(Entry {key.data(), key.size(), hash, 0, head});
            });
    }

    SlotIndex m_index {1024};
    Entries m_entries;
    bool m_ownKeys;
    KeyArena m_keys;
};

// Tallies that own their keys, handed from the threads that fill them to the thread that merges
// them and back: their memory is reused, where fresh memory would cost a page fault per page.
// Any thread.
class TallyPool
{
public:
    // A tally from an earlier use, or a new one with room for the most types that a tally has come
    // to hold, and at least for expectedTypes; not emptied (the caller does that, on its thread).
    std::unique_ptr<TypeTally> take(std::size_t expectedTypes = 0)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<TypeTally> tally = std::move(m_free.back());
                m_free.pop_back();
                return tally;
            }
        }
        // A new tally starts at the size that chunks have reached, rather than growing through
        // every smaller size again, each step on fresh memory.
        auto tally = std::make_unique<TypeTally>(true);
        tally->reserve(std::max(m_largest.load(std::memory_order_relaxed), expectedTypes));
        return tally;
    }

    // Tells the pool how many types a tally came to hold.
    void noteSize(std::size_t types)
    {
        std::size_t largest = m_largest.load(std::memory_order_relaxed);
        while (types > largest && !m_largest.compare_exchange_weak(largest, types, std::memory_order_relaxed)) { }
    }

    void give(std::unique_ptr<TypeTally> tally)
    {
        if (!tally)
            return;
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(tally));
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_free.clear();
        m_largest = 0;
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<TypeTally>> m_free;
    std::atomic<std::size_t> m_largest {0};
};

} // namespace zz
