// The single-pass scoring and selection, which keep keywords by their place among the types, give
// exactly what the maps of calcKeyness, calcEffect and selectKeywords give.
#include "statistics/KeywordSelection.h"
#include "statistics/Scoring.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The totals r1 and r2 are kept equal to the sums of the counts stored in tar and ref, since both
// scoring paths take them as separate arguments. A seed replays the same corpora within one
// standard library. The distribution's output may differ in another, which does no harm because
// the tests compare two results and hold no fixed numbers.
struct RandomCorpora
{
    zz::TypeCounts tar, ref;
    std::int64_t r1 = 0, r2 = 0;

    explicit RandomCorpora(unsigned seed)
    {
        std::mt19937 rng(seed);
        // Few distinct counts, so that keys tie often and the order of ties is tested.
        std::uniform_int_distribution<int> count(0, 6);
        for (int i = 0; i < 3000; ++i) {
            std::string type = "w";
            // With 3000 draws from 100000 possible names a few repeat. The repeats are skipped
            // below, so a corpus ends up with slightly fewer than 3000 types.
            type += std::to_string(rng() % 100000);
            // The target count runs from 1 to 7 and the reference count from 0 to 6. A zero is not
            // stored, so some target types are missing from the reference altogether.
            const std::int64_t t = count(rng) + 1, r = count(rng);
            // Skipping a repeated name before any total is touched keeps r1 and r2 in step with
            // the stored counts.
            if (tar.contains(type))
                continue;
            tar.set(type, t);
            r1 += t;
            if (r > 0) {
                ref.set(type, r);
                r2 += r;
            }
        }
        // No target name can equal this one, as they all start with "w" and a digit. It enlarges
        // the reference total without ever being a candidate keyword.
        ref.set("only-in-reference", 40);
        r2 += 40;
    }
};

TEST(ScoredKeywords, SameKeywordsValuesAndRowsAsTheMaps)
{
    const zz::TypeCounts stop = [] {
        zz::TypeCounts s;
        s.set("w7", 1);
        s.set("w42", 1);
        return s;
    }();
    for (const unsigned seed : {1u, 2u}) {
        const RandomCorpora c(seed);
        // One range per target type, in the order of tar's indices. The values cycle through 0, 1,
        // 2, 3, so the first two of every four types lie below the minRange of 2 set further down.
        std::vector<std::uint32_t> ranges(c.tar.size());
        for (std::size_t i = 0; i < ranges.size(); ++i)
            ranges[i] = static_cast<std::uint32_t>(i % 4);
        for (const std::optional<double> threshold : {std::optional<double>(), std::optional<double>(3.84)}) {
            for (const zz::EffectMeasure effect : {zz::EffectMeasure::RRF, zz::EffectMeasure::LRC}) {
                zz::OrderedMap<double> keyness, effects;
                // The maps have to be built in this order, because calcEffect scores the keys that
                // calcKeyness left in keyness. The closing 3 is the thread count.
                ASSERT_TRUE(zz::calcKeyness(c.tar, c.ref, c.r1, c.r2, zz::KeynessMeasure::LogLikelihood4Term, threshold,
                                            keyness, 3)
                                .ok());
                ASSERT_TRUE(zz::calcEffect(c.tar, c.ref, c.r1, c.r2, effect, keyness, effects, 0.01).ok());
                zz::ScoredKeywords scored;
                ASSERT_TRUE(zz::scoreKeywords(c.tar, c.ref, c.r1, c.r2, zz::KeynessMeasure::LogLikelihood4Term,
                                              threshold, effect, 0.01, scored, 3)
                                .ok());
                ASSERT_EQ(scored.types.size(), keyness.size());
                for (std::size_t i = 0; i < scored.types.size(); ++i) {
                    // scored.types holds indices into the target counts, not text, so a
                    // ScoredKeywords can only be read together with the same tar.
                    const std::string_view type = c.tar.keyAt(scored.types[i]);
                    ASSERT_EQ(keyness.keyAt(static_cast<std::uint32_t>(i)), type);
                    // The doubles are compared for exact equality, so both paths must round alike.
                    // Reordering the arithmetic in just one of them can fail here.
                    ASSERT_EQ(scored.keyness[i], keyness.get(type));
                    ASSERT_EQ(scored.effect[i], effects.get(type));
                }

                zz::KeywordFilters filters;
                filters.stopWords = &stop;
                filters.minRange = 2;
                filters.ranges = &ranges;
                // An empty set of filters runs first, then stop words and range together.
                for (const zz::KeywordFilters& f : {zz::KeywordFilters {}, filters}) {
                    for (const auto& section : zz::SORT_SECTIONS.entries) {
                        for (const bool descending : {true, false}) {
                            // 100000 is more than the corpus has types, and zero and two different
                            // negatives cover the other edges. The test asks only that both
                            // selections treat each cutoff alike.
                            for (const std::int64_t cutoff : {-1, 0, 5, 100, 100000, -7}) {
                                zz::KeywordSelectionCounts fromMaps, fromScored;
                                const auto expected = zz::selectKeywords(c.tar, keyness, effects, section.value,
                                                                         descending, cutoff, f, &fromMaps);
                                const auto rows = zz::selectScoredKeywords(c.tar, scored, section.value, descending,
                                                                           cutoff, f, &fromScored);
                                // Equality of the rows covers their order too, so keys that tie
                                // must come out in the same sequence from both selections.
                                ASSERT_EQ(rows, expected) << section.label << " " << descending << " " << cutoff;
                                ASSERT_EQ(fromScored, fromMaps);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(ScoredKeywords, FailsAtTheSameTypeAsTheMaps)
{
    // The Odds Ratio of a keyword that is the whole target divides by zero; a reference without
    // tokens fails every type's keyness first.
    zz::TypeCounts tar, ref;
    tar.set("a", 20);
    ref.set("a", 10);
    ref.set("b", 10);
    zz::ScoredKeywords scored;
    const zz::Status odds = zz::scoreKeywords(tar, ref, 20, 20, zz::KeynessMeasure::LogLikelihood4Term, 3.84,
                                              zz::EffectMeasure::OR, 0.05, scored);
    zz::OrderedMap<double> keyness, effects;
    // The keyness pass has to succeed, which shows that the failure compared below arises in the
    // effect step: all 20 target tokens are "a", so the odds would be 20 / (20 - 20).
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 20, 20, zz::KeynessMeasure::LogLikelihood4Term, 3.84, keyness).ok());
    const zz::Status fromMaps = zz::calcEffect(tar, ref, 20, 20, zz::EffectMeasure::OR, keyness, effects);
    ASSERT_FALSE(odds.ok());
    ASSERT_FALSE(fromMaps.ok());
    EXPECT_EQ(odds.error().message(), fromMaps.error().message());

    // Only the reference total passed in is 0, while ref still holds its counts. It is the total
    // that makes the keyness fail, before any effect is computed.
    const zz::Status empty = zz::scoreKeywords(tar, ref, 20, 0, zz::KeynessMeasure::LogLikelihood4Term, 3.84,
                                               zz::EffectMeasure::RRF, 0.05, scored);
    zz::OrderedMap<double> none;
    const zz::Status emptyFromMaps
        = zz::calcKeyness(tar, ref, 20, 0, zz::KeynessMeasure::LogLikelihood4Term, 3.84, none);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message(), emptyFromMaps.error().message());
}

} // namespace
