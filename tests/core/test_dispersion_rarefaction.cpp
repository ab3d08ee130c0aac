// Keyword dispersion (range, DP), the keyword filters and the rarefied measures: each against values
// worked out by hand or by brute force, then through whole runs and their logs.
#include "AnalysisTestSupport.h"
#include "logs/NumberFormat.h"
#include "run/Analysis.h"
#include "statistics/Dispersion.h"
#include "statistics/KeywordSelection.h"
#include "statistics/Rarefaction.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// ---- Dispersion ------------------------------------------------------------------------------

using Counts = std::vector<std::pair<std::int32_t, std::int64_t>>;

// Three files of 10, 20 and 70 tokens. Keyword 0 is spread exactly like the text, keyword 1 sits
// in the first file alone, keyword 2 in the first two equally, keyword 3 occurs nowhere.
TEST(Dispersion, RangeAndDpAgainstValuesWorkedOutByHand)
{
    const std::vector<std::pair<std::int64_t, Counts>> files {
        {10, {{0, 1}, {1, 5}, {2, 2}}},
        {20, {{0, 2}, {2, 2}}},
        {70, {{0, 7}}},
    };
    struct Expected
    {
        std::int64_t range;
        std::optional<double> dp;
    };
    // DP = ½ Σ |v_i − s_i| with s = (0.1, 0.2, 0.7): keyword 1 has v = (1, 0, 0), keyword 2 (½, ½, 0).
    const std::vector<Expected> expected {{3, 0.0}, {1, 0.9}, {2, 0.7}, {0, std::nullopt}};
    // Any order of the files gives the same values.
    for (const std::vector<int>& order : {std::vector<int> {0, 1, 2}, std::vector<int> {2, 0, 1}}) {
        zz::DispersionTally tally({10, 5, 4, 0}, 100);
        for (const int f : order)
            tally.addFile(files[f].first, files[f].second);
        EXPECT_EQ(tally.files(), 3u);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(tally.range(k), expected[k].range) << "keyword " << k;
            ASSERT_EQ(tally.dp(k).has_value(), expected[k].dp.has_value()) << "keyword " << k;
            if (expected[k].dp) {
                EXPECT_DOUBLE_EQ(*tally.dp(k), *expected[k].dp) << "keyword " << k;
            }
        }
    }
}

// ---- Rarefaction -----------------------------------------------------------------------------

// The mean number of distinct types over every sample of sample positions of a file whose types
// have the given counts: all C(N, S) subsets enumerated.
double bruteForceExpectedTypes(const std::vector<std::int64_t>& counts, int sample)
{
    std::vector<int> typeAt;
    for (std::size_t t = 0; t < counts.size(); ++t)
        typeAt.insert(typeAt.end(), static_cast<std::size_t>(counts[t]), static_cast<int>(t));
    const int n = static_cast<int>(typeAt.size());
    double sum = 0;
    long samples = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if (__builtin_popcount(mask) != sample)
            continue;
        std::set<int> types;
        for (int i = 0; i < n; ++i)
            if (mask & (1u << i))
                types.insert(typeAt[static_cast<std::size_t>(i)]);
        sum += static_cast<double>(types.size());
        ++samples;
    }
    return sum / static_cast<double>(samples);
}

TEST(Rarefaction, ExpectationMatchesEverySampleEnumerated)
{
    for (const std::vector<std::int64_t>& counts : std::vector<std::vector<std::int64_t>> {
             {1}, {2, 1}, {3, 2, 1, 1}, {1, 1, 1, 1, 1}, {5}, {4, 4}, {6, 1, 1, 2, 3}}) {
        zz::CountHistogram histogram;
        std::int64_t tokens = 0;
        for (const std::int64_t c : counts) {
            histogram.add(c);
            tokens += c;
        }
        for (int sample = 1; sample <= tokens; ++sample) {
            const std::optional<double> expected = histogram.expectedTypes(tokens, sample);
            ASSERT_TRUE(expected.has_value());
            EXPECT_NEAR(*expected, bruteForceExpectedTypes(counts, sample), 1e-12)
                << counts.size() << " types, " << tokens << " tokens, sample " << sample;
        }
        EXPECT_FALSE(histogram.expectedTypes(tokens, tokens + 1).has_value()) << "a file shorter than the sample";
        EXPECT_FALSE(histogram.expectedTypes(tokens, 0).has_value());
    }
}

// Closed forms: a file of one type always shows it; a one-token sample shows one type; a type's
// chance is f/N for one token and S/N for a type seen once; and the chance of a frequent type
// (past the counts worked out by running products) is 1 − Π (N − f − j) / (N − j).
TEST(Rarefaction, ClosedForms)
{
    for (const std::int64_t n : {1, 7, 1000, 123456}) {
        zz::CountHistogram one;
        one.add(n);
        for (const std::int64_t s : {std::int64_t {1}, (n + 1) / 2, n})
            EXPECT_DOUBLE_EQ(*one.expectedTypes(n, s), 1.0) << n << " tokens, sample " << s;
    }
    zz::CountHistogram mixed;
    for (const std::int64_t c : {1, 1, 2, 70, 300, 300, 5000})
        mixed.add(c);
    EXPECT_NEAR(*mixed.expectedTypes(5674, 1), 1.0, 1e-12);
    EXPECT_NEAR(*mixed.expectedTypes(5674, 5674), 7.0, 1e-12);

    EXPECT_NEAR(zz::inclusionChance(70, 10000, 1), 70.0 / 10000, 1e-12);
    EXPECT_NEAR(zz::inclusionChance(1, 10000, 250), 250.0 / 10000, 1e-15);
    for (const std::int64_t f : {10, 64, 65, 70, 500}) {
        const std::int64_t n = 20000, s = 150;
        long double rest = 1;
        for (std::int64_t j = 0; j < s; ++j)
            rest *= static_cast<long double>(n - f - j) / static_cast<long double>(n - j);
        EXPECT_NEAR(zz::inclusionChance(f, n, s), static_cast<double>(1 - rest), 1e-12) << "count " << f;
    }
}

// ---- Filters and the keyword list --------------------------------------------------------------

struct FilterCase
{
    const char* name;
    zz::KeywordFilters filters;
    std::int64_t cutoff;
    std::vector<std::string> keywords;
    zz::KeywordSelectionCounts counts;
};

// Keywords a..e, in keyness order; ranges and effect sizes chosen so that each filter hits
// different ones.
TEST(KeywordFilters, EachRemovesItsKeywordsBeforeTheCutOff)
{
    zz::TypeCounts tarTypes;
    zz::OrderedMap<double> keyness, effect;
    const std::vector<std::tuple<const char*, double, double, std::uint32_t>> scored {
        {"a", 50, 0.5, 1}, {"b", 40, 3.0, 4}, {"c", 30, 2.0, 2}, {"d", 20, 1.0, 3}, {"e", 10, 4.0, 5}};
    std::vector<std::uint32_t> ranges;
    for (const auto& [word, k, e, range] : scored) {
        tarTypes.set(word, 10);
        keyness.set(word, k);
        effect.set(word, e);
        ranges.push_back(range);
    }
    zz::TypeCounts stop;
    stop.set("b", 1);
    stop.set("zzz", 1);

    zz::KeywordFilters byStopList {&stop, 1, nullptr, std::nullopt};
    zz::KeywordFilters byRange {nullptr, 3, &ranges, std::nullopt};
    zz::KeywordFilters byEffect {nullptr, 1, nullptr, 1.5};
    zz::KeywordFilters all {&stop, 3, &ranges, 1.5};
    const std::vector<FilterCase> cases {
        {"none", {}, -1, {"a", "b", "c", "d", "e"}, {5, 0, 0, 0, 0, 5, {}}},
        {"none, cut", {}, 2, {"a", "b"}, {5, 0, 0, 0, 3, 2, {}}},
        {"stop list", byStopList, 2, {"a", "c"}, {5, 1, 0, 0, 2, 2, {}}},
        {"range", byRange, 2, {"b", "d"}, {5, 0, 2, 0, 1, 2, {}}},
        {"effect", byEffect, -1, {"b", "c", "e"}, {5, 0, 0, 2, 0, 3, {}}},
        // In turn: the stop list takes b, the range a and c, the effect size d.
        {"all", all, 1, {"e"}, {5, 1, 2, 1, 0, 1, {}}},
    };
    for (const FilterCase& c : cases) {
        zz::KeywordSelectionCounts counts;
        const std::vector<zz::KeywordRow> rows = zz::selectKeywords(tarTypes, keyness, effect, zz::SortSection::Keyness,
                                                                    true, c.cutoff, c.filters, &counts);
        std::vector<std::string> words;
        for (const zz::KeywordRow& row : rows)
            words.push_back(row.keyword);
        EXPECT_EQ(words, c.keywords) << c.name;
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}

TEST(KeywordFilters, SummaryTellsEachStep)
{
    EXPECT_EQ(zz::describeSelection({1274, 3, 12, 0, 259, 1000, {}}, false),
              "1274 types passed the threshold; removed: 3 by the stop list, 12 by the minimum range, 0 by the "
              "minimum effect size, 259 by the cut-off; 1000 kept.");
    EXPECT_EQ(zz::describeSelection({40, 2, 1, 0, 0, 37, {}}, true),
              "40 listed keywords occur in the target corpus; removed: 2 by the stop list, 1 by the minimum range; "
              "37 kept.");
}

// ---- Whole runs ----------------------------------------------------------------------------

// Target a (x x y: 3 tokens), b (x z z z: 4), c (empty); every target type is a keyword. With
// s = (3/7, 4/7, 0): x has v = (2/3, 1/3, 0), DP 5/21; y v = (1, 0, 0), DP 4/7; z v = (0, 1, 0), DP 3/7.
struct SmallCorpus
{
    TempDir dir;
    zz::AnalysisSettings settings = settingsIn(dir);

    explicit SmallCorpus(bool lists = false)
    {
        if (lists) {
            writeAll(dir.file("a.tsv"), "1\t2\tx\n2\t1\ty\n");
            writeAll(dir.file("b.tsv"), "1\t3\tz\n2\t1\tx\n");
            writeAll(dir.file("c.tsv"), "");
            settings.tarFilenames = {dir.file("a.tsv"), dir.file("b.tsv"), dir.file("c.tsv")};
            settings.useTarCorpusList = true;
        } else {
            writeAll(dir.file("a.txt"), "x x y");
            writeAll(dir.file("b.txt"), "X z z z\r\n");
            writeAll(dir.file("c.txt"), "");
            settings.tarFilenames = {dir.file("a.txt"), dir.file("b.txt"), dir.file("c.txt")};
        }
        writeAll(dir.file("ref.txt"), "q q q q w");
        settings.refFilenames = {dir.file("ref.txt")};
        settings.threshold = zz::KeynessThreshold::None;
        settings.cutoff = -1;
        settings.sort_section = zz::SortSection::Keyword;
        settings.reverse_order = false;
    }

    RecordingObserver run()
    {
        RecordingObserver observer;
        zz::Analysis analysis(settings);
        analysis.setThreads(1);
        analysis.run(observer);
        return observer;
    }
};

std::string dispersionLine(const char* keyword, int range, double dp)
{
    return std::string(keyword) + "\t" + std::to_string(range) + "\t" + zz::formatShortest(dp) + "\n";
}

TEST(DispersionRun, LogAndReportFollowTheKeywordsLog)
{
    const std::string expected = "Keyword\tRange\tDP\n" + dispersionLine("x", 2, 5.0 / 21)
        + dispersionLine("y", 1, 4.0 / 7) + dispersionLine("z", 1, 3.0 / 7);
    for (const bool lists : {false, true}) {
        SmallCorpus corpus(lists);
        const RecordingObserver observer = corpus.run();
        ASSERT_TRUE(observer.errors.empty()) << observer.errors[0];
        EXPECT_EQ(readAll(corpus.settings.loggerDispersionFile), expected) << (lists ? "lists" : "text");
        ASSERT_EQ(observer.dispersionRows.size(), 1u);
        EXPECT_EQ(observer.dispersionRows[0],
                  (std::vector<zz::KeywordDispersion> {{"x", 2, 5.0 / 21}, {"y", 1, 4.0 / 7}, {"z", 1, 3.0 / 7}}));
        // Reported once every file is ranked.
        EXPECT_EQ(observer.events.back(), "dispersed");
    }
}

TEST(DispersionRun, KeywordListModeLeavesOutKeywordsAbsentFromTheTarget)
{
    SmallCorpus corpus;
    writeAll(corpus.dir.file("keywords.txt"), "w z x");
    corpus.settings.tabIndex = zz::AnalysisMode::KeywordList;
    corpus.settings.keywordFilenames = {corpus.dir.file("keywords.txt")};
    const RecordingObserver observer = corpus.run();
    ASSERT_TRUE(observer.errors.empty());
    EXPECT_EQ(readAll(corpus.settings.loggerDispersionFile),
              "Keyword\tRange\tDP\n" + dispersionLine("z", 1, 3.0 / 7) + dispersionLine("x", 2, 5.0 / 21));
    ASSERT_EQ(observer.selections.size(), 1u);
    EXPECT_EQ(observer.selections[0], (zz::KeywordSelectionCounts {2, 0, 0, 0, 0, 2, {}}));
}

// A stop before the ranking ends leaves the dispersion log with its header and reports none.
TEST(DispersionRun, StoppedRankingGivesNoDispersion)
{
    SmallCorpus corpus;
    RecordingObserver observer;
    zz::Analysis analysis(corpus.settings);
    analysis.setThreads(1);
    observer.onEvent = [&](const std::string& event) {
        if (event == "ranked:a.txt")
            analysis.mystop();
    };
    analysis.run(observer);
    EXPECT_TRUE(observer.dispersionRows.empty());
    EXPECT_EQ(readAll(corpus.settings.loggerDispersionFile), "Keyword\tRange\tDP\n");
}

TEST(FilterRun, FilteredKeywordsNeitherAppearNorRank)
{
    struct Case
    {
        const char* name;
        std::function<void(SmallCorpus&)> set;
        std::string keywords; // the file-keywords log's lines after the header
        zz::KeywordSelectionCounts counts;
    };
    const std::vector<Case> cases {
        {"min range 2",
         [](SmallCorpus& c) { c.settings.minRange = 2; },
         "a.txt\tx\nb.txt\tx\nc.txt\t\n",
         {3, 0, 2, 0, 0, 1, {}}},
        // Folded as the run folds: "X" stops x when case is ignored.
        {"stop list",
         [](SmallCorpus& c) {
             writeAll(c.dir.file("stop.txt"), "\xEF\xBB\xBF  X \r\n\r\n\ty\r\n");
             c.settings.stopListFilenames = {c.dir.file("stop.txt")};
         },
         "a.txt\t\nb.txt\tz\nc.txt\t\n",
         {3, 2, 0, 0, 0, 1, {}}},
        {"stop list, case kept",
         [](SmallCorpus& c) {
             writeAll(c.dir.file("stop.txt"), "X\ny\n");
             c.settings.stopListFilenames = {c.dir.file("stop.txt")};
             c.settings.ignoreCase = false;
         },
         "a.txt\tx\nb.txt\tz\nc.txt\t\n",
         {4, 2, 0, 0, 0, 2, {}}},
        {"cut-off after the filters",
         [](SmallCorpus& c) {
             c.settings.minRange = 2;
             c.settings.cutoff = 0;
         },
         "a.txt\t\nb.txt\t\nc.txt\t\n",
         {3, 0, 2, 0, 1, 0, {}}},
    };
    for (const Case& c : cases) {
        SmallCorpus corpus;
        c.set(corpus);
        const RecordingObserver observer = corpus.run();
        ASSERT_TRUE(observer.errors.empty()) << c.name << ": " << observer.errors[0];
        EXPECT_EQ(readAll(corpus.settings.loggerFileKeywordsFile), "Word\tKeywords\n" + c.keywords) << c.name;
        ASSERT_EQ(observer.selections.size(), 1u) << c.name;
        EXPECT_EQ(observer.selections[0], c.counts) << c.name;
        EXPECT_EQ(observer.keywordRows.size(), static_cast<std::size_t>(c.counts.kept)) << c.name;
    }
}

TEST(FilterRun, BadSettingsAndStopListsFailBeforeAnyCorpusFile)
{
    const std::vector<std::pair<std::function<void(SmallCorpus&)>, std::string>> cases {
        {[](SmallCorpus& c) { c.settings.minRange = 0; }, "Invalid minimum range: 0"},
        {[](SmallCorpus& c) { c.settings.rarefySample = -1; }, "Invalid sample size: -1"},
        {[](SmallCorpus& c) { c.settings.minEffect = std::nan(""); }, "Invalid minimum effect size"},
        {[](SmallCorpus& c) { c.settings.stopListFilenames = {c.dir.file("missing.txt")}; },
         "while reading stop-list file 1 of 1: "},
    };
    for (const auto& [set, message] : cases) {
        SmallCorpus corpus;
        set(corpus);
        const RecordingObserver observer = corpus.run();
        ASSERT_EQ(observer.errors.size(), 1u) << message;
        EXPECT_NE(observer.errors[0].find(message), std::string::npos) << observer.errors[0];
        EXPECT_TRUE(observer.subjects("reading").empty()) << message;
    }
}

TEST(RarefiedRun, LogHoldsTheExpectationsAndNothingForShortFiles)
{
    // Sample of 3: a (x x y) shows both its types; b (x z z z) z surely and x with 3/4.
    SmallCorpus corpus;
    corpus.settings.rarefySample = 3;
    RecordingObserver observer = corpus.run();
    EXPECT_EQ(readAll(corpus.settings.loggerRarefiedFile),
              "File\tRarefiedKeyTypes\tRarefiedTypes\na.txt\t2.0\t2.0\nb.txt\t1.75\t1.75\nc.txt\t\t\n");
    ASSERT_EQ(observer.rankRows.size(), 3u);
    EXPECT_EQ(observer.rankRows[1].rarefiedTypes, 1.75);
    EXPECT_FALSE(observer.rankRows[2].rarefiedTypes.has_value());

    // Only x is a keyword now; the statistics log is as it was without the sample.
    corpus.settings.minRange = 2;
    observer = corpus.run();
    EXPECT_EQ(readAll(corpus.settings.loggerRarefiedFile),
              "File\tRarefiedKeyTypes\tRarefiedTypes\na.txt\t1.0\t2.0\nb.txt\t0.75\t1.75\nc.txt\t\t\n");

    // Automatic: the shortest file with tokens, but at least 100, which none of these reaches.
    corpus.settings.rarefySample = 0;
    observer = corpus.run();
    EXPECT_EQ(readAll(corpus.settings.loggerRarefiedFile),
              "File\tRarefiedKeyTypes\tRarefiedTypes\na.txt\t\t\nb.txt\t\t\nc.txt\t\t\n");
}

TEST(RarefiedRun, AutomaticSampleIsTheShortestFileWithTokens)
{
    SmallCorpus corpus;
    std::string longer, longest;
    for (int i = 0; i < 120; ++i)
        longer += std::string("w") + char('a' + i % 7) + " ";
    for (int i = 0; i < 300; ++i)
        longest += std::string("w") + char('a' + i % 11) + " ";
    writeAll(corpus.dir.file("a.txt"), longer);
    writeAll(corpus.dir.file("b.txt"), longest);
    const RecordingObserver observer = corpus.run();
    ASSERT_EQ(observer.rankRows.size(), 3u);
    // The sample is all of a's 120 tokens: every type of a is in it.
    ASSERT_TRUE(observer.rankRows[0].rarefiedTypes.has_value());
    EXPECT_NEAR(*observer.rankRows[0].rarefiedTypes, 7.0, 1e-12);
    EXPECT_TRUE(observer.rankRows[1].rarefiedTypes.has_value());
    EXPECT_FALSE(observer.rankRows[2].rarefiedTypes.has_value());
}

} // namespace
