#include "statistics/Rarefaction.h"

#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>

namespace zz {

namespace {

// ln(n! / (n − k)!) = lnΓ(n + 1) − lnΓ(n − k + 1). The two log-gammas are large and close, so
// they are formed in long double, where the difference keeps about three more digits than in
// double; Boost's lgamma rather than std::lgamma, which writes the global signgam and so races
// between threads.
long double logFalling(std::int64_t n, std::int64_t k)
{
    return boost::math::lgamma(static_cast<long double>(n) + 1.0L)
        - boost::math::lgamma(static_cast<long double>(n - k) + 1.0L);
}

// C(N − f, S) / C(N, S) for f = 0..limit, as a running product of (N − j − S) / (N − j): for
// small counts this is both exact to a few ulps and far cheaper than two log-gammas per count.
void smallRatios(std::int64_t fileTokens, std::int64_t sample, std::size_t limit, std::vector<double>& out)
{
    out.assign(limit + 1, 0.0);
    double ratio = 1.0;
    out[0] = 1.0;
    for (std::size_t f = 1; f <= limit; ++f) {
        const std::int64_t rest = fileTokens - static_cast<std::int64_t>(f) + 1; // N − (f − 1)
        if (rest - sample <= 0) {
            ratio = 0.0;
        } else {
            ratio *= static_cast<double>(rest - sample) / static_cast<double>(rest);
        }
        out[f] = ratio;
    }
}

// C(N − f, S) / C(N, S) = [Γ(N − f + 1) / Γ(N − f − S + 1)] / [Γ(N + 1) / Γ(N − S + 1)], the
// second bracket's logarithm being logWhole.
double ratioOf(std::int64_t count, std::int64_t fileTokens, std::int64_t sample, long double logWhole)
{
    if (fileTokens - count < sample)
        return 0.0;
    return static_cast<double>(std::exp(logFalling(fileTokens - count, sample) - logWhole));
}

} // namespace

double inclusionChance(std::int64_t count, std::int64_t fileTokens, std::int64_t sample)
{
    if (count <= 0)
        return 0.0;
    if (count <= 64) {
        std::vector<double> ratios;
        smallRatios(fileTokens, sample, static_cast<std::size_t>(count), ratios);
        return 1.0 - ratios[static_cast<std::size_t>(count)];
    }
    return 1.0 - ratioOf(count, fileTokens, sample, logFalling(fileTokens, sample));
}

void CountHistogram::clear()
{
    std::fill(m_small.begin(), m_small.end(), 0);
    m_large.clear();
    m_types = 0;
}

std::optional<double> CountHistogram::expectedTypes(std::int64_t fileTokens, std::int64_t sample) const
{
    if (sample < 1 || fileTokens < sample)
        return std::nullopt;
    std::size_t highest = 0;
    for (std::size_t f = 1; f <= kDirect; ++f)
        if (m_small[f] != 0)
            highest = f;
    thread_local std::vector<double> ratios;
    smallRatios(fileTokens, sample, highest, ratios);
    double expected = 0.0;
    for (std::size_t f = 1; f <= highest; ++f)
        if (m_small[f] != 0)
            expected += static_cast<double>(m_small[f]) * (1.0 - ratios[f]);
    if (m_large.empty())
        return expected;
    thread_local std::vector<std::int64_t> large;
    large.assign(m_large.begin(), m_large.end());
    std::sort(large.begin(), large.end());
    const long double logWhole = logFalling(fileTokens, sample);
    for (std::size_t k = 0; k < large.size();) {
        std::size_t same = k;
        while (same < large.size() && large[same] == large[k])
            ++same;
        expected += static_cast<double>(same - k) * (1.0 - ratioOf(large[k], fileTokens, sample, logWhole));
        k = same;
    }
    return expected;
}

} // namespace zz
