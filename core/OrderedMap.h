// Insertion-ordered map from text to a value: the engine's type counts, keyword lists and effect
// sizes. Iteration follows first insertion; looking up an absent key adds nothing.
// Not thread-safe; each map belongs to one run on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zz {

template <class V>
class OrderedMap
{
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::deque<Entry>::const_iterator;

    OrderedMap() = default;
    // The index holds views into m_entries, so copies must rebuild it.
    OrderedMap(const OrderedMap& other) { *this = other; }
    OrderedMap& operator=(const OrderedMap& other)
    {
        if (this != &other) {
            clear();
            for (const auto& [k, v] : other.m_entries)
                set(k, v);
        }
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    bool contains(std::string_view key) const { return m_index.find(key) != m_index.end(); }

    // The value for key, or nullptr when absent.
    const V* find(std::string_view key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    V* find(std::string_view key)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }

    // The value for key, or fallback when absent; never inserts.
    V get(std::string_view key, V fallback = V {}) const
    {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    // The value slot for key, appended with a value-initialised V when absent.
    V& slot(std::string_view key)
    {
        auto it = m_index.find(key);
        if (it != m_index.end())
            return m_entries[it->second].second;
        m_entries.emplace_back(std::string(key), V {});
        // Deque elements never move on push_back, so the view stays valid.
        m_index.emplace(std::string_view(m_entries.back().first), m_entries.size() - 1);
        return m_entries.back().second;
    }

    void set(std::string_view key, V value) { slot(key) = std::move(value); }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::deque<Entry> m_entries;
    std::unordered_map<std::string_view, std::size_t> m_index;
};

// Counts of word types, in order of first appearance.
using TypeCounts = OrderedMap<std::int64_t>;

} // namespace zz
