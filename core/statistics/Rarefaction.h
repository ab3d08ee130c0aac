// Rarefaction: how many distinct types a random sample of S tokens, drawn without replacement from
// a file's N tokens, holds on average. A type with f of the N tokens is in the sample with the
// chance 1 − C(N − f, S) / C(N, S), and the expectation is the sum of these chances over the
// types. Computed exactly from the counts, never by drawing samples. Pure; safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zz {

// How many of a file's types have each count: the only thing the expectation depends on.
class CountHistogram
{
public:
    // Inline: called once for every type of every file ranked.
    void add(std::int64_t count)
    {
        if (count <= 0)
            return; // a type without tokens (a frequency list's zero) is in no sample
        ++m_types;
        if (count <= static_cast<std::int64_t>(kDirect))
            ++m_small[static_cast<std::size_t>(count)];
        else
            m_large.push_back(count);
    }
    void clear();
    bool empty() const { return m_types == 0; }

    // The expected number of distinct types in a sample of sample tokens of a file of fileTokens
    // tokens holding these types; none when the file has fewer tokens than the sample or the
    // sample is below 1. The sum runs over the counts in increasing order, so the value does not
    // depend on the order in which the types were added.
    std::optional<double> expectedTypes(std::int64_t fileTokens, std::int64_t sample) const;

private:
    static constexpr std::size_t kDirect = 64; // counts up to here are tallied in place
    std::array<std::int64_t, kDirect + 1> m_small {};
    std::vector<std::int64_t> m_large; // each larger count once per type
    std::int64_t m_types = 0;
};

// The chance that a type with count of the fileTokens tokens is in a sample of sample of them,
// for 1 <= sample <= fileTokens and 0 <= count <= fileTokens.
double inclusionChance(std::int64_t count, std::int64_t fileTokens, std::int64_t sample);

} // namespace zz
