#include "statistics/Dispersion.h"

#include <algorithm>

namespace zz {

DispersionTally::DispersionTally(std::vector<std::int64_t> totals, std::int64_t corpusTokens)
    : m_totals(std::move(totals))
    , m_corpusTokens(corpusTokens)
    , m_perKeyword(m_totals.size())
{ }

void DispersionTally::addFile(std::int64_t fileTokens, std::span<const std::pair<std::int32_t, std::int64_t>> counts)
{
    ++m_files;
    const Int128 n = fileTokens, corpus = m_corpusTokens;
    for (const auto& [keyword, count] : counts) {
        if (count <= 0)
            continue; // a frequency list's zero: the keyword is not in the file
        PerKeyword& k = m_perKeyword[static_cast<std::size_t>(keyword)];
        const Int128 difference = Int128(count) * corpus - n * Int128(m_totals[static_cast<std::size_t>(keyword)]);
        ++k.range;
        k.deviation = k.deviation + CheckedInt(difference < 0 ? -difference : difference);
        k.tokensWith = k.tokensWith + CheckedInt(n);
    }
}

std::optional<double> DispersionTally::dp(std::size_t keyword) const
{
    const PerKeyword& k = m_perKeyword[keyword];
    const Int128 total = m_totals[keyword], corpus = m_corpusTokens;
    if (k.range == 0 || total <= 0 || corpus <= 0)
        return std::nullopt;
    // A file changed on disk between the reading and the ranking could leave the files' sums above
    // the totals; the value then stays within 0..1 rather than turning absurd.
    if (k.deviation.overflowed() || k.tokensWith.overflowed())
        return std::nullopt;
    const Int128 without = std::max<Int128>(0, corpus - k.tokensWith.value());
    const CheckedInt numerator = k.deviation + CheckedInt(total) * CheckedInt(without);
    const CheckedInt denominator = CheckedInt(2) * CheckedInt(total) * CheckedInt(corpus);
    if (numerator.overflowed() || denominator.overflowed())
        return std::nullopt;
    Result<double> value = exactQuotient(numerator.value(), denominator.value());
    if (!value)
        return std::nullopt;
    return std::clamp(*value, 0.0, 1.0);
}

} // namespace zz
