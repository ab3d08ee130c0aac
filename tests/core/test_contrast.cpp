// The other side of the contrast and the finer controls of it: negative keywords, the conservative
// Log Ratio, and Holm's and Benjamini and Hochberg's thresholds.
#include "AnalysisTestSupport.h"
#include "common/Tuning.h"
#include "logs/ResultLogs.h"
#include "run/Analysis.h"
#include "statistics/EffectMeasures.h"
#include "statistics/NegativeKeywords.h"
#include "statistics/Scoring.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

zz::TypeCounts counts(std::initializer_list<std::pair<const char*, std::int64_t>> entries)
{
    zz::TypeCounts m;
    for (const auto& [k, v] : entries)
        m.set(k, v);
    return m;
}

// --- Conservative Log Ratio ---------------------------------------------------------------------

TEST(ConservativeLogRatio, ClopperPearsonMatchesPublishedIntervals)
{
    // R's binom.test(5, 10) prints the 95 % interval 0.1870860 0.8129140.
    const zz::ProportionInterval half = zz::clopperPearson(5, 10, 0.05);
    EXPECT_NEAR(half.lower, 0.1870860, 5e-8);
    EXPECT_NEAR(half.upper, 0.8129140, 5e-8);
    EXPECT_NEAR(half.lower + half.oneMinusLower, 1.0, 1e-15);
    // Clopper and Pearson's closed forms at the edges: k = n gives a lower bound of
    // (alpha / 2)^(1 / n), k = 0 an upper bound of 1 - (alpha / 2)^(1 / n).
    for (const double alpha : {0.05, 0.01, 1e-8}) {
        const double edge = std::pow(alpha / 2, 1.0 / 10);
        EXPECT_NEAR(zz::clopperPearson(10, 10, alpha).lower, edge, 1e-14) << alpha;
        EXPECT_NEAR(zz::clopperPearson(0, 10, alpha).upper, 1 - edge, 1e-14) << alpha;
        EXPECT_EQ(zz::clopperPearson(10, 10, alpha).upper, 1.0);
        EXPECT_EQ(zz::clopperPearson(0, 10, alpha).lower, 0.0);
    }
}

TEST(ConservativeLogRatio, BoundNearestZeroOrZero)
{
    // A type only in the target: its Log Ratio's lower bound, log2 of the odds of the share's
    // lower bound (corpora of equal size); only in the reference, the mirror image.
    const double edge = std::pow(0.025, 1.0 / 10);
    const double onlyTarget = std::log2(edge / (1 - edge));
    struct Case
    {
        const char* name;
        std::int64_t o11, o21, r1, r2;
        double alpha;
        double expected;
    };
    const Case cases[] = {
        {"only in the target", 10, 0, 1000, 1000, 0.05, onlyTarget},
        {"only in the reference", 0, 10, 1000, 1000, 0.05, -onlyTarget},
        // Twice the target's size halves its relative frequency: one bit less.
        {"sizes enter as their ratio", 10, 0, 2000, 1000, 0.05, onlyTarget - 1},
        {"the interval holds 0", 5, 5, 1000, 1000, 0.05, 0.0},
        {"one occurrence is no evidence", 1, 0, 1000, 1000, 0.05, 0.0},
    };
    for (const Case& c : cases) {
        const auto lrc = zz::EffectMeasures::LRC(c.o11, c.o21, c.r1, c.r2, c.alpha);
        ASSERT_TRUE(lrc.ok()) << c.name;
        EXPECT_NEAR(*lrc, c.expected, 1e-12) << c.name;
    }
    // A stricter level widens the interval: the bound moves towards 0, never past the Log Ratio.
    const double at05 = *zz::EffectMeasures::LRC(80, 20, 1000, 1000, 0.05);
    const double at01 = *zz::EffectMeasures::LRC(80, 20, 1000, 1000, 0.01 / 5000);
    EXPECT_GT(at05, at01);
    EXPECT_GT(at01, 0.0);
    EXPECT_LT(at05, 2.0); // the Log Ratio itself: log2(80 / 20)
    EXPECT_FALSE(zz::EffectMeasures::LRC(1, 0, 0, 10, 0.05).ok());
}

TEST(ConservativeLogRatio, LevelFollowsTheThreshold)
{
    zz::ThresholdFamily family;
    family.tested = 1000;
    family.passed = 40;
    EXPECT_DOUBLE_EQ(zz::lrcAlpha(zz::KeynessThreshold::None, family), 0.05);
    EXPECT_DOUBLE_EQ(zz::lrcAlpha(zz::KeynessThreshold::P01, family), 0.01);
    EXPECT_DOUBLE_EQ(zz::lrcAlpha(zz::KeynessThreshold::P05Bonferroni, family), 0.05 / 1000);
    EXPECT_DOUBLE_EQ(zz::lrcAlpha(zz::KeynessThreshold::P01Holm, family), 0.01 / 1000);
    EXPECT_DOUBLE_EQ(zz::lrcAlpha(zz::KeynessThreshold::P05FDR, family), 0.05 * 40 / 1000);
}

// --- Holm and Benjamini-Hochberg --------------------------------------------------------------

TEST(StepwiseThreshold, HandWorkedFamilies)
{
    struct Case
    {
        const char* name;
        zz::Correction correction;
        std::vector<double> pValues; // of the family, in any order
        std::int64_t passed;
        double stopLevel; // the level of the step where the procedure stopped
    };
    // Holm compares the i-th smallest p with 0.05 / (m - i + 1): 0.01, 0.0125, 0.0167, 0.025, 0.05.
    // Benjamini and Hochberg take the largest k with p(k) <= k 0.05 / m: 0.01, 0.02, 0.03, 0.04, 0.05.
    const Case cases[] = {
        {"Holm stops at the third", zz::Correction::Holm, {0.039, 0.001, 0.6, 0.008, 0.041}, 2, 0.05 / 3},
        {"FDR: none of the upper three", zz::Correction::FDR, {0.039, 0.001, 0.6, 0.008, 0.041}, 2, 0.02},
        {"Holm: 0.039 above 0.025", zz::Correction::Holm, {0.001, 0.008, 0.012, 0.039, 0.6}, 3, 0.025},
        // Step-up: 0.039 <= 0.04 takes every smaller one with it.
        {"FDR takes the fourth", zz::Correction::FDR, {0.001, 0.008, 0.012, 0.039, 0.6}, 4, 0.04},
        {"Holm: none", zz::Correction::Holm, {0.03, 0.5}, 0, 0.025},
        {"FDR: none", zz::Correction::FDR, {0.03, 0.5}, 0, 0.025},
        {"Holm: all", zz::Correction::Holm, {0.001, 0.01}, 2, 0.05},
        {"FDR: all", zz::Correction::FDR, {0.04, 0.01}, 2, 0.05},
    };
    for (const Case& c : cases) {
        std::vector<double> g2s;
        for (const double p : c.pValues)
            g2s.push_back(zz::chiSquaredUpperQuantile(p));
        const zz::ThresholdFamily family = zz::stepwiseThreshold(c.correction, 0.05, g2s);
        EXPECT_EQ(family.tested, static_cast<std::int64_t>(c.pValues.size())) << c.name;
        EXPECT_EQ(family.passed, c.passed) << c.name;
        ASSERT_TRUE(family.critical) << c.name;
        EXPECT_DOUBLE_EQ(*family.critical, zz::chiSquaredUpperQuantile(c.stopLevel)) << c.name;
        // The critical value tells exactly the rejected tests.
        std::int64_t above = 0;
        for (const double g2 : g2s)
            above += g2 > *family.critical ? 1 : 0;
        EXPECT_EQ(above, c.passed) << c.name;
    }
    EXPECT_NEAR(zz::chiSquaredUpperTail(3.841458820694124), 0.05, 1e-15);
}

// --- Negative keywords ------------------------------------------------------------------------

// Target: a 8, b 2 (10 tokens); reference: a 2, b 6, c 12 (20 tokens). By hand, four-term G2:
// c (0 of 10 against 12 of 20): 2 (12 ln(12/8) + 10 ln(10/6) + 8 ln(8/12)) = 13.4602;
// b (2 of 10 against 6 of 20): 0.3523; a is positive.
struct SmallContrast
{
    zz::TypeCounts tar = counts({{"a", 8}, {"b", 2}});
    zz::TypeCounts ref = counts({{"a", 2}, {"b", 6}, {"c", 12}});
};

TEST(NegativeKeywords, HandWorkedCountsAndFamily)
{
    SmallContrast s;
    zz::NegativeKeywordChoice choice;
    choice.threshold = zz::KeynessThreshold::None;
    choice.sortSection = zz::SortSection::Keyness;
    auto all = zz::negativeKeywords(s.tar, s.ref, 10, 20, choice);
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->rows.size(), 2u);
    EXPECT_EQ(all->rows[0].keyword, "c");
    EXPECT_EQ(all->rows[0].freq, 0);
    EXPECT_EQ(all->rows[0].refFreq, 12);
    EXPECT_NEAR(std::get<double>(all->rows[0].keyness), 13.4602, 5e-5);
    EXPECT_EQ(std::get<double>(all->rows[0].effect), 0.0); // RRF of a type the target never uses
    EXPECT_EQ(all->rows[1].keyword, "b");
    EXPECT_NEAR(std::get<double>(all->rows[1].keyness), 0.3523, 5e-5);
    EXPECT_NEAR(std::get<double>(all->rows[1].effect), 2.0 / 3, 1e-15); // (20 * 2) / (10 * 6)
    EXPECT_EQ(all->family.tested, 3); // every type of either corpus

    // Bonferroni over the three: 0.05 / 3 needs G2 above 5.73; c passes, b does not.
    choice.threshold = zz::KeynessThreshold::P05Bonferroni;
    choice.effect = zz::EffectMeasure::LOG_RATIO;
    auto strict = zz::negativeKeywords(s.tar, s.ref, 10, 20, choice);
    ASSERT_TRUE(strict.ok());
    ASSERT_EQ(strict->rows.size(), 1u);
    EXPECT_EQ(strict->rows[0].keyword, "c");
    EXPECT_DOUBLE_EQ(*strict->family.critical, zz::chiSquaredUpperQuantile(0.05 / 3));
    // log2((20 * 0.5) / (10 * 12)): 0.5 for the absent count, as the positive side does.
    EXPECT_DOUBLE_EQ(std::get<double>(strict->rows[0].effect), std::log2(1.0 / 12));
}

TEST(NegativeKeywords, StrongestFirstByEffectAndStopWords)
{
    SmallContrast s;
    zz::NegativeKeywordChoice choice;
    choice.threshold = zz::KeynessThreshold::None;
    choice.effect = zz::EffectMeasure::LOG_RATIO;
    choice.sortSection = zz::SortSection::EffectSize;
    auto rows = zz::negativeKeywords(s.tar, s.ref, 10, 20, choice);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(rows->rows[0].keyword, "c"); // -3.58 before -0.58
    const zz::TypeCounts stop = counts({{"c", 1}});
    choice.stopWords = &stop;
    auto kept = zz::negativeKeywords(s.tar, s.ref, 10, 20, choice);
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept->rows.size(), 1u);
    EXPECT_EQ(kept->rows[0].keyword, "b");
}

// Scoring only the negative direction against a threshold known beforehand keeps the types, the
// values and the failure that scoring every type in both directions and then filtering gives, on
// one thread and on several (a family large enough for several ranges).
TEST(NegativeKeywords, NegativeDirectionAloneMatchesBothDirections)
{
    // With totals at the 64-bit limit, counts this far below zero make r1 * (o12 + o22) leave the
    // 128 bits of the exact arithmetic.
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kFailing = std::numeric_limits<std::int64_t>::min() + 1;
    struct Case
    {
        const char* name;
        int targetTypes, referenceTypes; // generated: type i with counts from i
        std::int64_t tarTokens, refTokens;
        std::optional<double> critical;
        int failingAt = -1; // a type whose counts leave the exact arithmetic, failing the scoring there
    };
    const Case cases[] = {
        {"small, every negative type", 3, 5, 10, 20, std::nullopt},
        {"small, above a critical value", 3, 5, 10, 20, 1.0},
        {"several ranges", 30000, 30000, 1000000, 2000000, 3.84},
        {"several ranges, reference only", 20000, 45000, 1000000, 2000000, std::nullopt},
        {"a failing type in a later range", 30000, 30000, kHuge, kHuge, 3.84, 25000},
        {"no reference tokens", 40, 0, 100, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        zz::TypeCounts tar, ref;
        for (int i = 0; i < c.targetTypes; ++i)
            tar.set("t" + std::to_string(i), i == c.failingAt ? kFailing : std::int64_t(1 + i % 7));
        for (int i = 0; i < c.referenceTypes; ++i)
            ref.set((i % 3 == 0 ? "r" : "t") + std::to_string(i),
                    i == c.failingAt ? kFailing : std::int64_t(1 + i % 11));
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const auto both = zz::scoreBothDirections(tar, ref, c.tarTokens, c.refTokens,
                                                      zz::KeynessMeasure::LogLikelihood4Term, true, threads);
            const std::vector<std::uint32_t> referenceOnly = zz::referenceOnlyTypes(tar, ref);
            const auto negative
                = zz::scoreNegativeDirection(tar, ref, referenceOnly, c.tarTokens, c.refTokens,
                                             zz::KeynessMeasure::LogLikelihood4Term, c.critical, threads);
            ASSERT_EQ(both.ok(), c.failingAt < 0 && c.refTokens > 0);
            ASSERT_EQ(negative.ok(), both.ok());
            if (!both.ok()) {
                EXPECT_EQ(negative.error().code, both.error().code);
                EXPECT_EQ(negative.error().message(), both.error().message());
                continue;
            }
            EXPECT_EQ(referenceOnly, both->referenceOnly);
            std::vector<std::pair<std::uint32_t, double>> expected, got;
            for (std::size_t i = 0; i < both->g2.size(); ++i)
                if (!both->positive[i] && (!c.critical || both->g2[i] > *c.critical))
                    expected.emplace_back(static_cast<std::uint32_t>(i), both->g2[i]);
            for (const zz::NegativeScore& n : *negative)
                got.emplace_back(n.place, n.g2);
            EXPECT_EQ(got, expected);
        }
    }
}

// The small contrast above as files: one target and one reference file.
zz::AnalysisSettings smallContrastRun(const TempDir& dir)
{
    zz::AnalysisSettings settings = settingsIn(dir);
    writeAll(dir.file("t.txt"), "a a a a a a a a b b");
    writeAll(dir.file("r.txt"), "a a b b b b b b c c c c c c c c c c c c");
    settings.tarFilenames = {dir.file("t.txt")};
    settings.refFilenames = {dir.file("r.txt")};
    return settings;
}

TEST(NegativeKeywords, RunWritesTheirLogAndLeavesTheOthers)
{
    TempDir dir;
    zz::AnalysisSettings settings = smallContrastRun(dir);
    settings.threshold = zz::KeynessThreshold::P05;
    RecordingObserver observer;
    zz::Analysis(settings).run(observer);
    ASSERT_TRUE(observer.errors.empty());
    ASSERT_EQ(observer.negativeRows.size(), 1u);
    ASSERT_EQ(observer.negativeRows[0].size(), 1u);
    const std::string log = readAll(settings.loggerNegativeKeywordsFile);
    EXPECT_EQ(log.substr(0, log.find('\n')), "Keyword\tFreq\tRefFreq\tKeyness\tEffect");
    EXPECT_EQ(log.substr(log.find('\n') + 1, 7), "c\t0\t12\t");
    // The keywords log holds the positive side only.
    EXPECT_EQ(readAll(settings.loggerKeywordsFile).find("c\t"), std::string::npos);
    // Opened again, the log gives back the rows as the run reported them.
    const zz::Result<zz::SavedResults> saved = zz::readSavedResults(dir.path());
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(saved->negativeKeywords, observer.negativeRows[0]);

    // A target without tokens: no negative keywords and a warning, where the positive side has
    // nothing to score and the run stands.
    writeAll(dir.file("t.txt"), "");
    RecordingObserver empty;
    zz::Analysis(settings).run(empty);
    ASSERT_TRUE(empty.errors.empty());
    ASSERT_EQ(empty.negativeRows.size(), 1u);
    EXPECT_TRUE(empty.negativeRows[0].empty());
    ASSERT_FALSE(empty.warnings.empty());
    EXPECT_NE(empty.warnings.back().find("No negative keywords"), std::string::npos);
    EXPECT_EQ(readAll(settings.loggerNegativeKeywordsFile), "Keyword\tFreq\tRefFreq\tKeyness\tEffect\n");
}

TEST(NegativeKeywords, RangeAndDpOverTheTargetFiles)
{
    TempDir dir;
    writeAll(dir.file("t1.txt"), "a a a a b");
    writeAll(dir.file("t2.txt"), "a a a a a b");
    std::string reference = "a c";
    for (int i = 0; i < 20; ++i)
        reference += " b";
    writeAll(dir.file("r.txt"), reference);
    zz::AnalysisSettings settings = settingsIn(dir);
    settings.tarFilenames = {dir.file("t1.txt"), dir.file("t2.txt")};
    settings.refFilenames = {dir.file("r.txt")};
    settings.tokenDef = "[a-z]";
    settings.threshold = zz::KeynessThreshold::None;
    settings.sort_section = zz::SortSection::Keyword;
    settings.reverse_order = false;
    // Measured from what the reading kept of each file, and from the files read again.
    for (const std::size_t keptBytes : {zz::tuning::kRankingMemoryBudget, std::size_t(0)}) {
        zz::Analysis analysis(settings);
        analysis.setRankingMemoryBudget(keptBytes);
        RecordingObserver observer;
        analysis.run(observer);
        ASSERT_TRUE(observer.errors.empty()) << observer.errors[0];
        ASSERT_EQ(observer.negativeRows.size(), 1u);
        ASSERT_EQ(observer.negativeDispersionRows.size(), 1u);
        std::vector<std::string> keywords;
        for (const zz::KeywordRow& row : observer.negativeRows[0])
            keywords.push_back(row.keyword);
        ASSERT_EQ(keywords, (std::vector<std::string> {"b", "c"}));
        const std::vector<zz::KeywordDispersion>& rows = observer.negativeDispersionRows[0];
        ASSERT_EQ(rows.size(), 2u);
        // b: once in each file of 5 and 6 tokens: DP = (|1/2 - 5/11| + |1/2 - 6/11|) / 2 = 1/22.
        EXPECT_EQ(rows[0].keyword, "b");
        EXPECT_EQ(rows[0].range, 2);
        ASSERT_TRUE(rows[0].dp);
        EXPECT_NEAR(*rows[0].dp, 1.0 / 22, 1e-15);
        // c is not in the target: in no file, and no DP.
        EXPECT_EQ(rows[1].keyword, "c");
        EXPECT_EQ(rows[1].range, 0);
        EXPECT_FALSE(rows[1].dp);
    }
    // A stopped ranking gives none.
    zz::Analysis analysis(settings);
    RecordingObserver stopped;
    stopped.onEvent = [&](const std::string& event) {
        if (event.rfind("ranked:", 0) == 0)
            analysis.mystop();
    };
    analysis.run(stopped);
    EXPECT_TRUE(stopped.negativeDispersionRows.empty());
}

TEST(StepwiseThreshold, RunReportsTheFamilyAndItsCriticalValue)
{
    TempDir dir;
    zz::AnalysisSettings settings = smallContrastRun(dir);
    settings.threshold = zz::KeynessThreshold::P05Holm;
    RecordingObserver observer;
    zz::Analysis(settings).run(observer);
    ASSERT_TRUE(observer.errors.empty());
    ASSERT_EQ(observer.selections.size(), 1u);
    ASSERT_TRUE(observer.selections[0].stepwise);
    EXPECT_EQ(observer.selections[0].stepwise->tested, 2); // the target's types
    const std::string told = zz::describeSelection(observer.selections[0], false);
    EXPECT_NE(told.find(" 2 types tested; critical value reached: "), std::string::npos) << told;
    // A fixed threshold says nothing of a family.
    settings.threshold = zz::KeynessThreshold::P05Bonferroni;
    RecordingObserver fixed;
    zz::Analysis(settings).run(fixed);
    ASSERT_EQ(fixed.selections.size(), 1u);
    EXPECT_FALSE(fixed.selections[0].stepwise);
}

} // namespace

// --- Text-dispersion keyness ------------------------------------------------------------------

namespace {

struct DispersionCorpus
{
    TempDir dir;
    zz::AnalysisSettings settings = settingsIn(dir);

    DispersionCorpus()
    {
        // Files holding a: 3 of 3 target files, 1 of 4 reference files; b 1 and 3; c 1 and 2.
        const char* target[] = {"a b", "a c", "a a a a"};
        const char* reference[] = {"b c", "b", "a b", "c"};
        for (std::size_t i = 0; i < std::size(target); ++i) {
            writeAll(dir.file("t" + std::to_string(i) + ".txt"), target[i]);
            settings.tarFilenames.push_back(dir.file("t" + std::to_string(i) + ".txt"));
        }
        for (std::size_t i = 0; i < std::size(reference); ++i) {
            writeAll(dir.file("r" + std::to_string(i) + ".txt"), reference[i]);
            settings.refFilenames.push_back(dir.file("r" + std::to_string(i) + ".txt"));
        }
        settings.basis = zz::KeynessBasis::Texts;
        settings.threshold = zz::KeynessThreshold::None;
    }

    RecordingObserver run()
    {
        RecordingObserver observer;
        zz::Analysis(settings).run(observer);
        return observer;
    }
};

} // namespace

TEST(TextDispersionKeyness, ScoresFilesHoldingATypeAgainstFiles)
{
    // By hand, G2(3 of 3 files against 1 of 4): 2 (3 ln 1.75 + ln 0.4375 + 3 ln 1.75) = 5.0620.
    DispersionCorpus corpus;
    const RecordingObserver texts = corpus.run();
    ASSERT_TRUE(texts.errors.empty());
    ASSERT_EQ(texts.keywordRows.size(), 1u);
    EXPECT_EQ(texts.keywordRows[0].keyword, "a");
    EXPECT_EQ(texts.keywordRows[0].freq, 6); // the log's Freq stays the token count
    EXPECT_NEAR(std::get<double>(texts.keywordRows[0].keyness), 5.0620, 5e-5);
    // b and c are in fewer of the target's files than of the reference's.
    ASSERT_EQ(texts.negativeRows.size(), 1u);
    std::vector<std::string> negative;
    for (const zz::KeywordRow& row : texts.negativeRows[0])
        negative.push_back(row.keyword);
    EXPECT_EQ(negative, (std::vector<std::string> {"b", "c"}));

    // By tokens, a's four occurrences in one file weigh; by texts, they count once.
    corpus.settings.basis = zz::KeynessBasis::Tokens;
    const RecordingObserver tokens = corpus.run();
    ASSERT_FALSE(tokens.keywordRows.empty());
    EXPECT_NE(std::get<double>(tokens.keywordRows[0].keyness), std::get<double>(texts.keywordRows[0].keyness));
}

TEST(TextDispersionKeyness, AFrequencyListIsOneText)
{
    DispersionCorpus corpus;
    // Two lists: a in both, b in one; against the same reference as above.
    writeAll(corpus.dir.file("l1.tsv"), "1\t50\ta\n2\t7\tb\n");
    writeAll(corpus.dir.file("l2.tsv"), "1\t9\ta\n");
    corpus.settings.tarFilenames = {corpus.dir.file("l1.tsv"), corpus.dir.file("l2.tsv")};
    corpus.settings.useTarCorpusList = true;
    const RecordingObserver observer = corpus.run();
    ASSERT_TRUE(observer.errors.empty());
    ASSERT_EQ(observer.keywordRows.size(), 1u);
    EXPECT_EQ(observer.keywordRows[0].keyword, "a");
    // G2(2 of 2 files against 1 of 4): E11 = 1, E21 = 2, E22 = 2 and o12 = 0, so
    // 2 (2 ln(2 / 1) + ln(1 / 2) + 3 ln(3 / 2)).
    const double expected = 2 * (2 * std::log(2.0) + std::log(0.5) + 3 * std::log(1.5));
    EXPECT_NEAR(std::get<double>(observer.keywordRows[0].keyness), expected, 1e-12);
}
