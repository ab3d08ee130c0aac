/*
 * Runs the command-line tool inside the test process: a test hands an argument vector to runCli
 * and checks the exit status, the two captured streams and the logs written to a temporary folder.
 * The fixture makes a new folder for each test and empties both streams before each run, so the
 * streams show the last run alone, while logs stay until a later run overwrites them. Tests that
 * compare two runs therefore copy the first run's logs before starting the second. Two tables of
 * cases drive the parameterised tests, one for refused or ineffective arguments and one for the
 * detection of annotation layers.
 */
#include "Cli.h"
#include "CorpusFolderTable.h"
#include "PdfFixtures.h"
#include "TestConfig.h"
#include "concordance/Concordance.h"
#include "logs/LogFolderLock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Constants of one source file are initialised in the order they are defined, so this has to stand
// above the paths that are built from it. It ends in a slash, and callers append a relative path
// directly.
const std::string DATA = std::string(ZIZEZIR_TEST_DATA_DIR) + "/analysis/";

// Reads the bytes unchanged, line endings included. A file that cannot be opened reads as an empty
// string, so the tests that care whether a log exists ask exists() instead.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zizezir-cli-XXXXXX").string();
        // mkdtemp replaces the six X characters in the buffer it is given, so it needs the
        // writable data() of a local string and not a literal.
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // clean-up.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Builds the full argument vector from the front: first --out-dir and the test's folder, then
    // the program name before both, where runCli expects it as in argv. Pass false when the test
    // gives its own --out-dir or when the run needs none, as with --help and --kwic. The arguments
    // are taken by value, so the caller's vector can be used again.
    int run(std::vector<std::string> args, bool withOutDir = true)
    {
        if (withOutDir)
            args.insert(args.begin(), {"--out-dir", m_dir});
        args.insert(args.begin(), "zizezir-cli");
        out.str("");
        err.str("");
        return runCli(args, out, err);
    }

    // Reads a log from the test's own folder, as the latest run to write it left it; the name may
    // contain a subfolder, such as "first/logger_keywords.txt".
    std::string log(const char* name) const { return readAll(m_dir + "/" + name); }

    std::string m_dir;
    std::ostringstream out;
    std::ostringstream err;
};

const std::string TAR = DATA + "run/tar1.txt";
const std::string REF = DATA + "run/ref1.txt";
const std::string KW_TARGET = DATA + "kw/target.txt";
const std::string KW_LIST = DATA + "kw/keywords.txt";

// A reference-corpus run with the extra arguments.
std::vector<std::string> referenceRun(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--target", TAR, "--reference", REF};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A keyword-list run with the extra arguments.
std::vector<std::string> keywordRun(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--mode", "keywords", "--target", KW_TARGET, "--keyword-list", KW_LIST};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. The exit status also chooses how strictly the messages are compared.
struct BadInputCase
{
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    // Texts standard error must hold; for a run that goes on, all it holds, line by line.
    std::vector<std::string> messages;
};

class CliBadInput : public CliRun, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(CliBadInput, ExitsAndSaysWhy)
{
    const BadInputCase& c = GetParam();
    EXPECT_EQ(run(c.args), c.exitStatus) << err.str();
    // A run that goes on must print exactly the listed warnings, in that order and nothing more,
    // so a missing newline or an extra warning fails. A run that stops is checked only for
    // containing each text, since usage help or details may stand around it.
    if (c.exitStatus == CLI_OK) {
        std::string lines;
        for (const std::string& m : c.messages)
            lines += m + "\n";
        EXPECT_EQ(err.str(), lines);
        return;
    }
    for (const std::string& m : c.messages)
        EXPECT_NE(err.str().find(m), std::string::npos) << err.str();
    // Neither a usage error nor a failed analysis may leave a keyword log behind. The early return
    // above keeps this check from the runs that succeed.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/logger_keywords.txt"));
}

// The fifteen labels in the order in which the message lists them. The closing newline is part of
// the expected text, so a label added at the end of the list fails the test as well.
const std::string THRESHOLD_LABELS = "\"0.05 + Bonferroni\", \"0.05\", \"0.01 + Bonferroni\", \"0.01\", "
                                     "\"0.001 + Bonferroni\", \"0.001\", \"0.0001 + Bonferroni\", \"0.0001\", "
                                     "\"0.00001\", \"0.000001\", \"0.0\", \"0.05 + Holm\", \"0.01 + Holm\", "
                                     "\"0.05 + FDR\", \"0.01 + FDR\"\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CliBadInput,
    ::testing::Values(
        BadInputCase {"NoTarget", {"--reference", REF}, CLI_USAGE_ERROR, {"--target"}},
        BadInputCase {"TargetWithoutFiles", {"--reference", REF, "--target"}, CLI_USAGE_ERROR, {"--target"}},
        BadInputCase {"UnknownOption", referenceRun({"--colour"}), CLI_USAGE_ERROR, {"--colour"}},
        // Unknown labels and short names: refused before any file is read, with the valid values.
        BadInputCase {
            "UnknownThresholdLabel",
            referenceRun({"--threshold-label", "0.5"}),
            CLI_USAGE_ERROR,
            {"--threshold-label: unknown significance threshold \"0.5\"; the valid values are " + THRESHOLD_LABELS}},
        BadInputCase {
            "EmptyThresholdLabel",
            referenceRun({"--threshold-label", ""}),
            CLI_USAGE_ERROR,
            {"--threshold-label: unknown significance threshold \"\"; the valid values are " + THRESHOLD_LABELS}},
        BadInputCase {"NearMissKeynessLabel",
                      referenceRun({"--keyness-label", "Log likelihood (2-term)"}),
                      CLI_USAGE_ERROR,
                      {"--keyness-label: unknown keyness statistic \"Log likelihood (2-term)\"; the valid values are "
                       "\"Log Likelihood (4-term)\", \"Log Likelihood (2-term)\"\n"}},
        BadInputCase {"UnknownEffectLabel",
                      referenceRun({"--effect-label", "Odds ratio"}),
                      CLI_USAGE_ERROR,
                      {"--effect-label: unknown effect-size measure \"Odds ratio\"; the valid values are "
                       "\"Ratio of relative frequencies (RRF)\", \"Diff of relative frequencies (DRF)\", "
                       "\"Difference Coefficient (Relative)\", \"Yule's Q\", \"%Diff\", \"Dice coefficient\", "
                       "\"MU\", \"Odds Ratio\", \"Log Ratio\", \"Log Ratio (conservative)\"\n"}},
        BadInputCase {"ShortNameAsLabel",
                      referenceRun({"--threshold-label", "none"}),
                      CLI_USAGE_ERROR,
                      {"--threshold-label: unknown significance threshold \"none\""}},
        BadInputCase {"UnknownLabelInKeywordMode",
                      keywordRun({"--threshold-label", "0.5"}),
                      CLI_USAGE_ERROR,
                      {"--threshold-label: unknown significance threshold \"0.5\""}},
        BadInputCase {"UnknownThreshold",
                      referenceRun({"--threshold", "0.5"}),
                      CLI_USAGE_ERROR,
                      {"--threshold: unknown significance threshold \"0.5\"; the valid values are 0.05+bonferroni, "
                       "0.05, 0.01+bonferroni, 0.01, 0.001+bonferroni, 0.001, 0.0001+bonferroni, 0.0001, 0.00001, "
                       "0.000001, none, 0.05+holm, 0.01+holm, 0.05+fdr, 0.01+fdr\n"}},
        BadInputCase {"UnknownKeyness",
                      referenceRun({"--keyness", "LL2"}),
                      CLI_USAGE_ERROR,
                      {"--keyness: unknown keyness statistic \"LL2\"; the valid values are ll4, ll2\n"}},
        BadInputCase {"UnknownEffect",
                      referenceRun({"--effect", "RRF"}),
                      CLI_USAGE_ERROR,
                      {"--effect: unknown effect-size measure \"RRF\"; the valid values are rrf, drf, dcr, yulesq, "
                       "diff, dice, mu, or, logratio, lrc\n"}},
        BadInputCase {"UnknownSort",
                      referenceRun({"--sort", "effect"}),
                      CLI_USAGE_ERROR,
                      {"--sort: unknown sort key \"effect\"; the valid values are keyword, freq, keyness, "
                       "effect_size\n"}},
        BadInputCase {"UnknownMode",
                      referenceRun({"--mode", "keyword"}),
                      CLI_USAGE_ERROR,
                      {"--mode: unknown analysis mode \"keyword\"; the valid values are reference, keywords\n"}},
        // Options that do nothing in the chosen mode: a warning each, and the run goes on.
        BadInputCase {"KeywordModeWarnings",
                      keywordRun({"--reference",
                                  REF,
                                  "--reference-list",
                                  "--keyness",
                                  "ll2",
                                  "--keyness-label",
                                  "Log Likelihood (2-term)",
                                  "--threshold",
                                  "none",
                                  "--threshold-label",
                                  "0.0",
                                  "--effect",
                                  "dcr",
                                  "--effect-label",
                                  "MU",
                                  "--separately",
                                  "--cutoff",
                                  "1",
                                  "--sort",
                                  "freq",
                                  "--ascending",
                                  "--norm",
                                  "10",
                                  "--no-ignore-case",
                                  "--quiet"}),
                      CLI_OK,
                      {"warning: --reference has no effect with --mode keywords",
                       "warning: --reference-list has no effect with --mode keywords",
                       "warning: --keyness has no effect with --mode keywords",
                       "warning: --keyness-label has no effect with --mode keywords",
                       "warning: --threshold has no effect with --mode keywords",
                       "warning: --threshold-label has no effect with --mode keywords",
                       "warning: --effect has no effect with --mode keywords",
                       "warning: --effect-label has no effect with --mode keywords",
                       "warning: --separately has no effect with --mode keywords",
                       "warning: --cutoff has no effect with --mode keywords",
                       "warning: --sort has no effect with --mode keywords",
                       "warning: --ascending has no effect with --mode keywords"}},
        BadInputCase {"KeywordListInTheDefaultMode",
                      referenceRun({"--keyword-list", KW_LIST, "--quiet"}),
                      CLI_OK,
                      {"warning: --keyword-list has no effect with --mode reference (the default); add --mode "
                       "keywords to take the keywords from the keyword lists"}},
        BadInputCase {"KeywordListInReferenceMode",
                      referenceRun({"--mode", "reference", "--keyword-list", KW_LIST, "--quiet"}),
                      CLI_OK,
                      {"warning: --keyword-list has no effect with --mode reference; add --mode keywords to take the "
                       "keywords from the keyword lists"}},
        BadInputCase {"KeywordListWithoutMode",
                      {"--target", TAR, "--keyword-list", KW_LIST},
                      CLI_USAGE_ERROR,
                      {"warning: --keyword-list has no effect with --mode reference (the default); add --mode "
                       "keywords to take the keywords from the keyword lists\n",
                       "--reference is required with --mode reference\n"}},
        BadInputCase {"NoReference", {"--target", TAR}, CLI_USAGE_ERROR, {"--reference is required"}},
        BadInputCase {"NoKeywordList",
                      {"--target", TAR, "--reference", REF, "--mode", "keywords"},
                      CLI_USAGE_ERROR,
                      {"--keyword-list is required with --mode keywords"}},
        BadInputCase {"CutoffBelowMinusOne", referenceRun({"--cutoff", "-2"}), CLI_USAGE_ERROR, {"--cutoff"}},
        BadInputCase {"CutoffNotANumber", referenceRun({"--cutoff", "ten"}), CLI_USAGE_ERROR, {"--cutoff"}},
        BadInputCase {"NormZero", referenceRun({"--norm", "0"}), CLI_USAGE_ERROR, {"--norm"}},
        BadInputCase {"TokenDefDoesNotCompile", referenceRun({"--token-def", "[a-"}), CLI_USAGE_ERROR, {"--token-def"}},
        BadInputCase {"TokenDefEmpty", referenceRun({"--token-def", ""}), CLI_USAGE_ERROR, {"--token-def"}},
        BadInputCase {"ThreadsNegative", referenceRun({"--threads", "-1"}), CLI_USAGE_ERROR, {"--threads"}},
        // Inputs the analysis refuses: the first line says what is wrong and where.
        BadInputCase {"EmptyReferenceCorpus",
                      {"--target", TAR, "--reference", DATA + "../decoding/empty.txt"},
                      CLI_ANALYSIS_FAILED,
                      {"The reference corpus has no tokens, so keyness cannot be computed: no text of its files "
                       "matches the token definition once \"Ignore case\" has lower-cased it, or its files are "
                       "empty.\n\nDivision by zero"}},
        BadInputCase {"DefinitionThatCaseFoldingDefeats",
                      referenceRun({"--token-def", "[A-Z]+"}),
                      CLI_ANALYSIS_FAILED,
                      {"The target corpus has no tokens, so keyness cannot be computed: no text of its files matches "
                       "the token definition once \"Ignore case\" has lower-cased it",
                       "\n\nDivision by zero"}},
        BadInputCase {"FrequencyNotAWholeNumber",
                      {"--target", DATA + "../lists/decimal_freq.tsv", "--target-list", "--reference", REF},
                      CLI_ANALYSIS_FAILED,
                      {"Invalid frequency in " + DATA
                       + "../lists/decimal_freq.tsv at line 1: '1.5' is not a whole "
                         "number\n"}},
        BadInputCase {"FrequencyBelowZero",
                      {"--target", TAR, "--reference", DATA + "../lists/below_zero.tsv", "--reference-list"},
                      CLI_ANALYSIS_FAILED,
                      {"Invalid frequency in " + DATA
                       + "../lists/below_zero.tsv at line 2: '-9' takes the count of "
                         "'word' below 0 (-4 in all)\n"}},
        BadInputCase {"Undecodable",
                      {"--target", DATA + "../decoding/undecodable.bin", "--reference", REF},
                      CLI_ANALYSIS_FAILED,
                      {"byte 0xff at offset 0", "Unable to decode file: " + DATA + "../decoding/undecodable.bin\n"}},
        BadInputCase {"ThreadsNotANumber", referenceRun({"--threads", "all"}), CLI_USAGE_ERROR, {"--threads"}}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST_F(CliRun, FolderWithoutTextFilesIsAUsageError)
{
    std::filesystem::create_directory(m_dir + "/empty");
    EXPECT_EQ(run({"--target", TAR, "--reference", m_dir + "/empty"}), CLI_USAGE_ERROR);
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the text starts with the expected string. The same test for a prefix is used
    // throughout.
    EXPECT_EQ(err.str().rfind("--reference: no .txt or .TXT file in the folder " + m_dir + "/empty\n", 0), 0u)
        << err.str();
}

TEST_F(CliRun, HelpAndVersionExitWithZero)
{
    // Both options have to work without --out-dir, --target or --reference, so the run gets
    // nothing else.
    EXPECT_EQ(run({"--help"}, false), CLI_OK);
    EXPECT_NE(out.str().find("--keyword-list"), std::string::npos);
    EXPECT_EQ(run({"--version"}, false), CLI_OK);
    EXPECT_NE(out.str().find("zizezir-cli "), std::string::npos);
}

TEST_F(CliRun, WritesTheLogsAndASummary)
{
    ASSERT_EQ(run({"--target", DATA + "run/tar1.txt", DATA + "run/tar2.txt", DATA + "run/tar3.txt", "--reference",
                   DATA + "run/ref1.txt", DATA + "run/ref2.txt", "--threshold", "none", "--cutoff", "-1", "--sort",
                   "keyword", "--ascending"}),
              CLI_OK)
        << err.str();
    // The three logs are compared byte for byte with stored files, so any change to number format,
    // column order or sorting shows up here. A deliberate change needs the files under expected/
    // updated as well.
    EXPECT_EQ(log("logger_keywords.txt"), readAll(DATA + "expected/keywords.txt"));
    EXPECT_EQ(log("logger_file_keywords.txt"), readAll(DATA + "expected/file_keywords.txt"));
    EXPECT_EQ(log("logger_stats.txt"), readAll(DATA + "expected/stats.txt"));
    EXPECT_NE(out.str().find("Target corpus:    3 files, 22 tokens"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Keywords found:   10"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");

    // --quiet silences the summary on standard output. This run overwrites the logs compared
    // above, so it has to come after those checks.
    EXPECT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK);
    EXPECT_EQ(out.str(), "");
}

// The filters and the sample at their defaults, given or not, leave every log as it was; the two
// new logs are written beside the three.
TEST_F(CliRun, FilterDefaultsLeaveTheLogsAsTheyWere)
{
    const std::vector<std::string> base = {"--target",
                                           DATA + "run/tar1.txt",
                                           DATA + "run/tar2.txt",
                                           DATA + "run/tar3.txt",
                                           "--reference",
                                           DATA + "run/ref1.txt",
                                           DATA + "run/ref2.txt",
                                           "--threshold",
                                           "none",
                                           "--cutoff",
                                           "-1"};
    // Joins the five logs, each under its own name, so that text which moved from one log to
    // another would still make a difference. The files are read when the lambda is called, so the
    // result of the first run has to be stored before the second run overwrites them.
    auto logs = [&] {
        std::string all;
        for (const char* name : {"logger_keywords.txt", "logger_file_keywords.txt", "logger_stats.txt",
                                 "logger_dispersion.txt", "logger_rarefied.txt"})
            all += std::string(name) + ":\n" + log(name);
        return all;
    };
    ASSERT_EQ(run(base), CLI_OK) << err.str();
    const std::string plain = logs();
    EXPECT_NE(log("logger_dispersion.txt").rfind("Keyword\tRange\tDP\n", 0), std::string::npos);
    EXPECT_NE(log("logger_rarefied.txt").rfind("File\tRarefiedKeyTypes\tRarefiedTypes\n", 0), std::string::npos);
    std::vector<std::string> explicitDefaults = base;
    explicitDefaults.insert(explicitDefaults.end(), {"--min-range", "1", "--sample", "0"});
    ASSERT_EQ(run(explicitDefaults), CLI_OK) << err.str();
    EXPECT_EQ(logs(), plain);
    // The stored statistics were also matched by a run with --sort keyword --ascending, so the
    // order of the keyword list does not reach this log.
    EXPECT_EQ(log("logger_stats.txt"), readAll(DATA + "expected/stats.txt"));
}

TEST_F(CliRun, FiltersNarrowTheListAndTheSummarySaysHow)
{
    const std::string stop = m_dir + "/stop.txt";
    {
        // The temporary stream is closed at the end of the statement, which puts the text on disk
        // before the run reads it. The capitals check that the stop list is lower-cased like the
        // corpus.
        std::ofstream(stop) << "AND\n"; // folded as the run folds
    }
    // Seven types pass. The stop list removes "and", which leaves six, and the cut-off of 2 then
    // drops four, so two are kept. The cut-off counts after the other filters: applied first, it
    // would have kept "and" and "ran" and left one. A minimum range of 1 and a minimum effect of
    // -1000 remove nothing here.
    ASSERT_EQ(run(referenceRun({"--threshold", "none", "--cutoff", "2", "--min-range", "1", "--stop-list", stop,
                                "--min-effect", "-1000"})),
              CLI_OK)
        << err.str();
    // "and" led the list; the cut-off now keeps the next two.
    const std::string keywords = log("logger_keywords.txt");
    EXPECT_EQ(keywords.rfind("ran\t", 0), 0u) << keywords;
    EXPECT_NE(keywords.find("\ncats\t"), std::string::npos) << keywords;
    EXPECT_NE(out.str().find("Keyword choice:   7 types passed the threshold; removed: 1 by the stop list, 0 by the "
                             "minimum range, 0 by the minimum effect size, 4 by the cut-off; 2 kept.\n"),
              std::string::npos)
        << out.str();

    // The lower bounds: a range must be at least 1, since a keyword occurs in at least one file,
    // and a sample size may be 0 but not negative.
    EXPECT_EQ(run(referenceRun({"--min-range", "0"})), CLI_USAGE_ERROR);
    EXPECT_EQ(run(referenceRun({"--sample", "-5"})), CLI_USAGE_ERROR);
    ASSERT_EQ(run(keywordRun({"--min-effect", "2"})), CLI_OK);
    EXPECT_NE(err.str().find("warning: --min-effect has no effect with --mode keywords"), std::string::npos)
        << err.str();
}

// --kwic prints exactly the concordance's hits, one tab-separated line each, with the line breaks
// and tabs of the contexts as spaces; a file that cannot be searched is named and the search goes on.
TEST_F(CliRun, KwicPrintsTheConcordance)
{
    // Holds a tab, Windows line endings and a hit on each of its two lines, one of them at the
    // very start and one just before the last line break, so both contexts meet an end of the
    // file.
    const std::string crlf = m_dir + "/crlf.txt";
    {
        std::ofstream(crlf, std::ios::binary) << "Cat\tone\r\ntwo cat\r\n";
    }
    const std::vector<std::string> files {DATA + "run/tar1.txt", crlf, DATA + "run/tar2.txt"};
    std::vector<std::string> args {"--kwic", "CAT", "--context", "8", "--target"};
    args.insert(args.end(), files.begin(), files.end());
    ASSERT_EQ(run(args, false), CLI_OK) << err.str();

    // The expected output comes from the engine itself, with the tokenizer set to what the tool
    // uses when no option changes it, so the comparison covers every hit in all three files. The
    // checks on literal lines below keep the two from being wrong together.
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    std::atomic<bool> running {true};
    std::string expected;
    const zz::ConcordanceRequest request {files, "CAT", 8};
    ASSERT_TRUE(zz::searchConcordance(request, tokenizer, 1, running, [&](zz::ConcordanceFile&& f) {
                    // f.file is an index into the requested files, which gives back the path to
                    // print. A line consists of the path, line number, left context, hit and right
                    // context, separated by tabs.
                    for (const zz::ConcordanceLine& l : f.lines)
                        expected += files[f.file] + "\t" + std::to_string(l.line) + "\t" + l.left + "\t" + l.hit + "\t"
                            + l.right + "\n";
                }).ok());
    EXPECT_EQ(out.str(), expected);
    EXPECT_NE(out.str().find(crlf + "\t1\t\tCat\t one two\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(crlf + "\t2\tone two \tcat\t \n"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");

    // Case kept: "CAT" is not "cat"; a missing file is named and fails the run after the others.
    ASSERT_EQ(run({"--kwic", "Cat", "--no-ignore-case", "--target", crlf, m_dir + "/gone.txt"}, false),
              CLI_ANALYSIS_FAILED);
    EXPECT_EQ(out.str(), crlf + "\t1\t\tCat\t one two cat \n");
    EXPECT_NE(err.str().find(m_dir + "/gone.txt: Unable to read file: "), std::string::npos) << err.str();

    // A frequency list has no running text to show, so --target-list is refused together with
    // --kwic.
    EXPECT_EQ(run({"--kwic", "cat", "--target-list", "--target", crlf}, false), CLI_USAGE_ERROR);

    // No hit: said on standard error, so that an empty output is not mistaken for a failed search.
    ASSERT_EQ(run({"--kwic", "dog", "--target", crlf}, false), CLI_OK);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "zizezir-cli: no occurrence of \"dog\" in the target file\n");

    // A phrase: found as a word sequence with --ngrams, within a line only; without, the message
    // says how to count it.
    ASSERT_EQ(run({"--kwic", "Cat  One", "--ngrams", "2-3", "--context", "4", "--target", crlf}, false), CLI_OK);
    EXPECT_EQ(out.str(), crlf + "\t1\t\tCat one\t two\n");
    ASSERT_EQ(run({"--kwic", "cat one", "--target", crlf}, false), CLI_OK);
    EXPECT_EQ(err.str(),
              "zizezir-cli: no occurrence of \"cat one\" in the target file; it holds 2 words, and single "
              "words are counted: --ngrams 2 counts and finds such sequences\n");
    // "one" ends line 1 and "two" begins line 2.
    ASSERT_EQ(run({"--kwic", "one two", "--ngrams", "2-3", "--target", crlf}, false), CLI_OK);
    EXPECT_EQ(out.str(), "");
    // A range of lengths up to 9 is refused as a usage error.
    EXPECT_EQ(run({"--kwic", "cat one", "--ngrams", "2-9", "--target", crlf}, false), CLI_USAGE_ERROR);
}

// --kwic on annotated targets: the running text of their forms around each hit, found by the
// layer's value, which a sixth field gives; the line is the file's.
TEST_F(CliRun, KwicShowsAnnotatedTargetsAsRunningText)
{
    const std::string vertical = m_dir + "/t.vrt";
    {
        std::ofstream(vertical, std::ios::binary) << "<s>\nThe\tthe\tDT\nrocks\trock\tNNS\nfell\tfall\tVBD\n"
                                                     ".\t.\tPUNCT\n</s>\n<s>\nA\ta\tDT\nRock\trock\tNN\n</s>\n";
    }
    ASSERT_EQ(run({"--kwic", "rock", "--target-format", "vertical", "--layer", "lemma", "--lemma", "2", "--context",
                   "10", "--target", vertical},
                  false),
              CLI_OK)
        << err.str();
    // The forms are joined by single spaces, and the contexts run across the sentence tags. The
    // right side of "rocks" is " fell . A ", which is exactly 10 characters, and the same 10 form
    // the left side of "Rock". Nothing follows "Rock", so its right field is empty and two tabs
    // meet before the lemma.
    EXPECT_EQ(out.str(),
              vertical + "\t3\tThe \trocks\t fell . A \trock\n" + vertical + "\t9\t fell . A \tRock\t\trock\n");
    EXPECT_EQ(err.str(), "");

    // The word form counted: no value field, the forms only.
    ASSERT_EQ(run({"--kwic", "rock", "--target-format", "vertical", "--target", vertical}, false), CLI_OK);
    // "rocks" is no hit when word forms are counted, so one line remains. Its context is longer
    // than before, because --context is not given.
    EXPECT_EQ(out.str(), vertical + "\t9\tThe rocks fell . A \tRock\t\n");

    // XML: its running text, without the markup; the line is the running text's.
    const std::string xml = m_dir + "/t.xml";
    {
        std::ofstream(xml, std::ios::binary) << "<text><s><w hw=\"the\">The</w> <w hw=\"rock\">rocks</w></s>\n"
                                                "<s><w hw=\"a\">A</w> <w hw=\"rock\">Rock</w></s></text>\n";
    }
    ASSERT_EQ(run({"--kwic", "rock", "--target-format", "xml", "--layer", "lemma", "--lemma", "hw", "--context", "6",
                   "--target", xml},
                  false),
              CLI_OK)
        << err.str();
    // The running text is "The rocks" and "A Rock" on two lines. With a context of 6, the right
    // side of the first hit is " A Roc" and the left side of the second is "cks A ", so a context
    // may cut a word in two.
    EXPECT_EQ(out.str(), xml + "\t1\tThe \trocks\t A Roc\trock\n" + xml + "\t2\tcks A \tRock\t \trock\n");
}

// A folder of documents: its .txt and .pdf files (any case) are the target, --kwic shows the text
// extracted from a PDF with its own line numbers, and the run replays from its manifest.
TEST_F(CliRun, DocumentsFolderIsCountedShownInContextAndReplayed)
{
    // The folder mixes a text file, a PDF with an upper-case extension and a Markdown file. The
    // last holds "cat" three times, so the output would show it at once if it were taken for a
    // document.
    const std::string docs = m_dir + "/docs", first = m_dir + "/first", again = m_dir + "/again";
    fs::create_directories(docs);
    std::ofstream(docs + "/a.txt", std::ios::binary) << "The cat sat.\n";
    std::ofstream(docs + "/b.PDF", std::ios::binary)
        << zz::test::writePdf(zz::test::PdfPages {{{"A black cat", "and a white dog."}, {"The cat again."}}});
    std::ofstream(docs + "/c.md", std::ios::binary) << "cat cat cat\n";

    ASSERT_EQ(run({"--kwic", "cat", "--context", "6", "--target-format", "documents", "--target", docs}, false), CLI_OK)
        << err.str();
    EXPECT_EQ(out.str(),
              docs + "/a.txt\t1\tThe \tcat\t sat. \n" + docs + "/b.PDF\t1\tblack \tcat\t and a\n" + docs
                  + "/b.PDF\t3\t. The \tcat\t again\n");
    EXPECT_EQ(err.str(), "");

    ASSERT_EQ(run({"--quiet", "--out-dir", first, "--target-format", "documents", "--target", docs, "--reference", REF,
                   "--threshold", "none"},
                  false),
              CLI_OK)
        << err.str();
    EXPECT_NE(log("first/logger_file_keywords.txt").find("b.PDF"), std::string::npos);
    EXPECT_EQ(log("first/logger_file_keywords.txt").find("c.md"), std::string::npos);
    // The replay gets only the manifest and a new folder, so the target format, the threshold and
    // the files must all come from what the first run recorded.
    ASSERT_EQ(run({"--replay", first + "/logger_run.json", "--out-dir", again}, false), CLI_OK) << err.str();
    EXPECT_EQ(err.str(), "");
    for (const char* name : {"logger_keywords.txt", "logger_file_keywords.txt", "logger_stats.txt"})
        EXPECT_EQ(readAll(again + "/" + name), readAll(first + "/" + name)) << name;

    // A damaged PDF ends the run, naming it; --skip-unreadable leaves it out.
    std::ofstream(docs + "/d.pdf", std::ios::binary) << "%PDF-1.4\n";
    EXPECT_EQ(run({"--quiet", "--target-format", "documents", "--target", docs, "--reference", REF}),
              CLI_ANALYSIS_FAILED);
    EXPECT_NE(err.str().find("Damaged document (not a readable PDF): " + docs + "/d.pdf"), std::string::npos)
        << err.str();
    EXPECT_EQ(
        run({"--quiet", "--skip-unreadable", "--target-format", "documents", "--target", docs, "--reference", REF}),
        CLI_OK)
        << err.str();
    // The file left out is still named on standard error under --quiet, which silences only the
    // summary.
    EXPECT_NE(err.str().find(docs + "/d.pdf"), std::string::npos) << err.str();
}

// --timings adds the stage split on standard error and changes nothing else.
TEST_F(CliRun, TimingsListEveryStageOnStandardError)
{
    ASSERT_EQ(run({"--quiet", "--timings", "--threads", "2", "--target", TAR, "--reference", REF}), CLI_OK)
        << err.str();
    const std::string withTimings = log("logger_stats.txt");
    EXPECT_EQ(out.str(), "");
    // The number of threads in the heading is the one given with --threads.
    EXPECT_EQ(err.str().rfind("Timings (CPU time per stage, summed over 2 reading threads", 0), 0u) << err.str();
    for (const char* stage :
         {"read", "decode", "lower-case", "tokenise", "count", "score", "output", "rank", "all stages", "wall clock"})
        EXPECT_NE(err.str().find(std::string("\n  ") + stage + " "), std::string::npos) << stage;
    // The same analysis without --timings, and without a set number of threads, must leave
    // standard error empty and write the same statistics.
    ASSERT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(log("logger_stats.txt"), withTimings);
}

TEST_F(CliRun, KeywordModeAndLabels)
{
    ASSERT_EQ(run(keywordRun({})), CLI_OK) << err.str();
    EXPECT_EQ(log("logger_keywords.txt"), "alpha\t2\t2\t2\nbeta\t4\t4\t4\n");

    // A label chooses exactly what its short name does; "0.0" is no threshold, so every type of the
    // positive direction is a keyword.
    ASSERT_EQ(run(referenceRun({"--keyness", "ll2", "--threshold", "none", "--effect", "logratio", "--cutoff", "-1"})),
              CLI_OK);
    const std::string byShortNames = log("logger_keywords.txt");
    // Seven lines for seven types, the same number that FiltersNarrowTheListAndTheSummarySaysHow
    // reports as having passed without a threshold.
    EXPECT_EQ(std::count(byShortNames.begin(), byShortNames.end(), '\n'), 7);
    ASSERT_EQ(run(referenceRun({"--keyness-label", "Log Likelihood (2-term)", "--threshold-label", "0.0",
                                "--effect-label", "Log Ratio", "--cutoff", "-1"})),
              CLI_OK);
    EXPECT_EQ(log("logger_keywords.txt"), byShortNames);
    EXPECT_EQ(err.str(), "");
    // The label wins over the short name, wherever it stands.
    ASSERT_EQ(run(referenceRun({"--threshold-label", "0.0", "--threshold", "0.000001", "--keyness-label",
                                "Log Likelihood (2-term)", "--effect", "logratio", "--cutoff", "-1"})),
              CLI_OK);
    EXPECT_EQ(log("logger_keywords.txt"), byShortNames);
}

TEST_F(CliRun, FoldersStandForTheirTextFilesInNaturalOrder)
{
    // Numbers within names are compared by value, so file2 comes before file10, and case does not
    // matter, so File3.TXT stands between them. Plain byte order would put File3.TXT first and
    // file10 before file2.
    ASSERT_EQ(run({"--target", DATA + "folder", "--reference", REF, "--threshold", "none"}), CLI_OK) << err.str();
    const std::string stats = log("logger_stats.txt");
    std::vector<std::string> names;
    std::istringstream lines(stats);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        names.push_back(line.substr(0, line.find('\t')));
    // dir.txt is a folder, .txt has no extension, notes.md is no text file; File3.TXT counts.
    EXPECT_EQ(names, (std::vector<std::string> {"b.txt", "file2.txt", "File3.TXT", "file10.txt", "a.txt"}));
}

// The target's names in the ranking, in its order.
std::vector<std::string> rankedNames(const std::string& stats)
{
    std::vector<std::string> names;
    std::istringstream lines(stats);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        names.push_back(line.substr(0, line.find('\t')));
    // The names come back in byte order, whatever the order of the rows. The expected lists have
    // to be written in that order, and a test that checks the order of the files cannot use this
    // function.
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so the file is complete and closed when the function returns and
    // a run can read it at once. Binary mode keeps the line endings as given.
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(CliRun, FolderOfVerticalFilesTakesTheVerticalExtensions)
{
    const std::string root = m_dir + "/vertical";
    std::filesystem::create_directories(root + "/sub");
    const std::string vertical = "<s>\nThe\tthe\tDT\ncats\tcat\tNNS\nsat\tsit\tVBD\n</s>\n";
    // All five files hold the same valid text, so only the extension can decide. It counts in all
    // lower or all upper case, which leaves out mixed.Vrt, and plain.txt is no vertical file.
    // Files in subfolders are taken as well and are listed without the folder.
    for (const char* name : {"a.vrt", "b.VERT", "sub/c.vert", "mixed.Vrt", "plain.txt"})
        writeFile(root + "/" + name, vertical);
    ASSERT_EQ(run({"--target", root, "--target-format", "vertical", "--reference", REF, "--threshold", "none"}), CLI_OK)
        << err.str();
    EXPECT_EQ(rankedNames(log("logger_stats.txt")), (std::vector<std::string> {"a.vrt", "b.VERT", "c.vert"}));

    // A folder without files of the format is refused, naming the format's extensions.
    std::filesystem::create_directory(m_dir + "/texts");
    writeFile(m_dir + "/texts/a.txt", "text");
    EXPECT_EQ(run({"--target", m_dir + "/texts", "--target-format", "conllu", "--reference", REF}), CLI_USAGE_ERROR);
    EXPECT_EQ(err.str().rfind("--target: no .conllu or .CONLLU file in the folder " + m_dir + "/texts\n", 0), 0u)
        << err.str();
}

// One row of the detection table: a target text, the layer options and the outcome. An empty
// errStart demands that nothing at all is written to standard error.
struct DetectionRunCase
{
    const char* name;
    std::string text; // of the one target file, a.vrt
    std::vector<std::string> options;
    int exitCode;
    std::string errStart; // what standard error begins with; the file's path follows one ending in "in "
};

class CliDetection : public CliRun, public ::testing::WithParamInterface<DetectionRunCase>
{
};

TEST_P(CliDetection, LayersNotGivenAreTakenFromTheFirstTargetFile)
{
    const std::string file = m_dir + "/a.vrt";
    writeFile(file, GetParam().text);
    std::vector<std::string> args
        = {"--target", file, "--target-format", "vertical", "--reference", REF, "--threshold", "none"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    ASSERT_EQ(run(args), GetParam().exitCode) << err.str();
    // The temporary folder is not known when the table is written, so the path is appended here to
    // the texts that end in "in ".
    const std::string expected
        = GetParam().errStart.ends_with(" in ") ? GetParam().errStart + file : GetParam().errStart;
    // Empty needs a branch of its own: the prefix comparison below would compare two empty strings
    // and pass whatever had been printed.
    if (expected.empty())
        EXPECT_EQ(err.str(), "");
    else
        EXPECT_EQ(err.str().substr(0, expected.size()), expected) << err.str();
}

// Tag in column 2, lemma in column 3.
const std::string TAG_LEMMA = "<s>\nThe\tDT\tthe\ncats\tNNS\tcat\nsat\tVBD\tsit\nwalked\tVBD\twalk\n</s>\n";

// A detection is reported only when the chosen layer needs a place that was not given. Counting
// words needs none, and a lemma column given by hand is enough for the lemma layer. In TagNotGiven
// the lemma column is given, but the tag layer needs the tag, so detection still runs. The last
// two texts lack what their layer asks for, and the run is refused instead of counting something
// else.
INSTANTIATE_TEST_SUITE_P(
    Table, CliDetection,
    ::testing::Values(
        DetectionRunCase {"LemmaAndTag", TAG_LEMMA, {"--layer", "lemma_tag"}, CLI_OK, "Detected in "},
        DetectionRunCase {"WordNeedsNone", TAG_LEMMA, {"--layer", "word"}, CLI_OK, ""},
        DetectionRunCase {"LemmaGiven", TAG_LEMMA, {"--layer", "lemma", "--lemma", "3"}, CLI_OK, ""},
        DetectionRunCase {"TagNotGiven", TAG_LEMMA, {"--layer", "tag", "--lemma", "2"}, CLI_OK, "Detected in "},
        DetectionRunCase {
            "NoLemmaFound", "The\nend\n", {"--layer", "lemma"}, CLI_USAGE_ERROR, "--layer lemma: no lemma found in "},
        DetectionRunCase {"NoTagFound",
                          "The\tthe\ncats\tcat\n",
                          {"--layer", "tag"},
                          CLI_USAGE_ERROR,
                          "--layer tag: no tag found in "}),
    [](const ::testing::TestParamInfo<DetectionRunCase>& info) { return std::string(info.param.name); });

TEST_F(CliRun, DetectionLineNamesWhatWasUsedAndTheFile)
{
    const std::string file = m_dir + "/a.vrt";
    writeFile(file, "The\tDT\tthe\ncats\tNNS\tcat\nsat\tVBD\tsit\n");
    ASSERT_EQ(run({"--target", file, "--target-format", "vertical", "--reference", REF, "--layer", "lemma_tag",
                   "--threshold", "none"}),
              CLI_OK)
        << err.str();
    EXPECT_EQ(err.str(), "Detected in " + file + ": lemma column 3, tag column 2\n");
    // The keywords are lemmas and tags joined, so the places detected were the ones read.
    EXPECT_NE(log("logger_keywords.txt").find("cat_nns"), std::string::npos) << log("logger_keywords.txt");
    // With the tag's column given there is nothing left to detect, so the message has to
    // disappear.
    ASSERT_EQ(run({"--target", file, "--target-format", "vertical", "--reference", REF, "--layer", "tag", "--tag", "2",
                   "--threshold", "none"}),
              CLI_OK);
    EXPECT_EQ(err.str(), "");
}

// CoNLL-U's lemma and tag have their columns: nothing is detected, and words without a lemma count
// under their form, which the run reports.
TEST_F(CliRun, ConlluLayersNeedNoDetection)
{
    const std::string file = m_dir + "/a.conllu";
    // The underscore is CoNLL-U's mark for a value that is not given. "ran" has it in the lemma
    // column, which makes it the one token that the warning counts.
    writeFile(file, "# text = Cats ran\n1\tCats\tcat\tNOUN\t_\t_\t0\t_\t_\t_\n2\tran\t_\tVERB\t_\t_\t0\t_\t_\t_\n\n");
    ASSERT_EQ(run({"--target", file, "--target-format", "conllu", "--reference", REF, "--layer", "lemma", "--threshold",
                   "none"}),
              CLI_OK)
        << err.str();
    EXPECT_EQ(err.str().find("Detected in"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("warning: 1 token of the target corpus has no Lemma and counts under its word form.\n"),
              std::string::npos)
        << err.str();
    const std::string keywords = log("logger_keywords.txt");
    // The tab belongs to the search: a line for "cats" does not contain "cat" followed by a tab,
    // so this finds the lemma and not the word form.
    EXPECT_NE(keywords.find("cat\t"), std::string::npos) << keywords;
    EXPECT_NE(keywords.find("ran\t"), std::string::npos) << keywords;
}

// The same folder the engine's and the window's tests expand: the batch tool takes the same files
// in the same order. A file named again, directly or through a folder, is counted once.
TEST_F(CliRun, FolderExpansionFollowsTheCorpusFileRule)
{
    const std::string root = m_dir + "/corpus";
    const std::string outside = m_dir + "/outside";
    std::filesystem::create_directory(root);
    std::filesystem::create_directory(outside);
    zz::test::layOutCorpusFolder(root, outside);

    // The folder is named first, so each file takes its place from there. Naming a.txt and then
    // the folder again must neither move a file nor count it twice.
    ASSERT_EQ(run({"--target", root, root + "/a.txt", root, "--reference", REF, "--threshold", "none"}), CLI_OK)
        << err.str();
    std::vector<std::string> names;
    std::istringstream lines(log("logger_stats.txt"));
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        names.push_back(line.substr(0, line.find('\t')));
    std::vector<std::string> expected;
    // The log holds bare file names while the shared list holds paths relative to the folder, so
    // everything up to the last slash is cut off. A path without a slash is kept whole, since npos
    // + 1 is 0. The names are compared unsorted, because their order is what this test is about.
    for (const std::string& path : zz::test::CORPUS_FOLDER_ORDER)
        expected.push_back(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(names, expected);

    // One warning per path named more than once, however often, in the order of the second mention.
    std::string warnings = "--target: " + root + "/a.txt is named more than once; it is counted once\n";
    for (const std::string& path : zz::test::inFolder(root, zz::test::CORPUS_FOLDER_ORDER))
        if (path != root + "/a.txt")
            warnings += "--target: " + path + " is named more than once; it is counted once\n";
    EXPECT_EQ(err.str(), warnings);
}

TEST_F(CliRun, ReplayRunsTheRecordedAnalysisAgainAndNamesChangedFiles)
{
    const std::string corpus = m_dir + "/corpus", first = m_dir + "/first", again = m_dir + "/again";
    std::filesystem::create_directories(corpus);
    // The corpora are copied because the test changes one of them later, and the shared test data
    // must stay as it is.
    std::filesystem::copy_file(TAR, corpus + "/tar.txt");
    std::filesystem::copy_file(REF, corpus + "/ref.txt");
    // The effect size, the norm and the case setting are recorded with the run. The replay does
    // not repeat them, so its logs can agree only if they are read back from the manifest.
    ASSERT_EQ(run({"--quiet", "--out-dir", first, "--target", corpus + "/tar.txt", "--reference", corpus + "/ref.txt",
                   "--effect", "logratio", "--norm", "1000", "--no-ignore-case"},
                  false),
              CLI_OK)
        << err.str();
    const std::string manifest = first + "/logger_run.json";

    ASSERT_EQ(run({"--replay", manifest, "--out-dir", again}, false), CLI_OK) << err.str();
    EXPECT_NE(out.str().find("Replaying:        " + manifest + " (no input file has changed)"), std::string::npos);
    EXPECT_EQ(err.str(), "");
    // All five logs must be the same byte for byte. The manifest is left out of the comparison,
    // since it records when the run was.
    for (const char* log : {"logger_keywords.txt", "logger_file_keywords.txt", "logger_stats.txt",
                            "logger_dispersion.txt", "logger_rarefied.txt"})
        EXPECT_EQ(readAll(again + "/" + log), readAll(first + "/" + log)) << log;

    // A changed input does not stop a replay. The analysis runs on the file as it is now, with a
    // warning that names the file and a count in the summary.
    std::ofstream(corpus + "/tar.txt", std::ios::app) << "\nmore words\n";
    ASSERT_EQ(run({"--replay", manifest, "--out-dir", again}, false), CLI_OK) << err.str();
    EXPECT_EQ(err.str(), "warning: the target file " + corpus + "/tar.txt has changed since the recorded run\n");
    EXPECT_NE(out.str().find("(1 input file changed or unreadable)"), std::string::npos);

    // An analysis option next to --replay would contradict the recorded settings, so it is refused
    // by name; --out-dir only says where the results go and may be given.
    EXPECT_EQ(run({"--replay", manifest, "--norm", "5"}), CLI_USAGE_ERROR);
    EXPECT_NE(err.str().find("--replay: --norm cannot be given with it"), std::string::npos);
    std::ofstream(m_dir + "/bad.json") << "{";
    EXPECT_EQ(run({"--replay", m_dir + "/bad.json"}), CLI_USAGE_ERROR);
    EXPECT_NE(err.str().find("The run manifest is not valid: " + m_dir + "/bad.json"), std::string::npos);
}

// A manifest travels with its results: a run given relative paths replays from another working
// folder, and from its results folder moved together with the corpus beside it; a manifest from
// before absolute paths were recorded still replays from the folder it ran in.
TEST_F(CliRun, ReplayFindsTheInputsFromAnyFolder)
{
    const fs::path root = fs::path(m_dir), project = root / "project", moved = root / "moved";
    fs::create_directories(project / "corpus");
    fs::create_directories(root / "elsewhere");
    fs::copy_file(TAR, project / "corpus" / "tar.txt");
    fs::copy_file(REF, project / "corpus" / "ref.txt");
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, and a failing ASSERT leaves the test at
    // once. The destructor puts the old folder back on every way out, so later tests do not start
    // in a folder that has been removed.
    struct Back
    {
        fs::path folder;
        ~Back() { fs::current_path(folder); }
    } back {before};
    const auto logsOf = [](const fs::path& folder) {
        std::string all;
        for (const char* log : {"logger_keywords.txt", "logger_file_keywords.txt", "logger_stats.txt"})
            all += readAll((folder / log).string());
        return all;
    };

    fs::current_path(project);
    // All paths are relative to the project folder, the results folder included, so the manifest
    // has to record more than the arguments to be of use from elsewhere.
    ASSERT_EQ(
        run({"--quiet", "--out-dir", "results", "--target", "corpus/tar.txt", "--reference", "corpus/ref.txt"}, false),
        CLI_OK)
        << err.str();
    const std::string expected = logsOf(project / "results");

    fs::current_path(root / "elsewhere");
    // The recorded relative paths lead nowhere from this folder, so the inputs can be found only
    // through the absolute paths. The new --out-dir, in contrast, is taken from the present
    // working folder.
    ASSERT_EQ(run({"--replay", "../project/results/logger_run.json", "--out-dir", "again"}, false), CLI_OK)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("Input files:      the input files are at their recorded paths"), std::string::npos)
        << out.str();
    EXPECT_EQ(logsOf(root / "elsewhere" / "again"), expected);

    // The rename makes the recorded absolute paths invalid but keeps corpus and results side by
    // side. The inputs are then found from the manifest's own folder, which is reported because
    // they are not the paths that were recorded.
    fs::rename(project, moved);
    ASSERT_EQ(run({"--replay", (moved / "results" / "logger_run.json").string(), "--out-dir", "moved-again"}, false),
              CLI_OK)
        << err.str();
    EXPECT_EQ(err.str(),
              "Replay: the input files were found relative to the manifest's folder " + (moved / "results").string()
                  + ", not at the recorded paths\n");
    EXPECT_EQ(logsOf(root / "elsewhere" / "moved-again"), expected);

    // The same manifest as written before absolute paths were recorded.
    nlohmann::ordered_json manifest
        = nlohmann::ordered_json::parse(readAll((moved / "results" / "logger_run.json").string()));
    // Removing these keys leaves only the relative paths. They can be resolved only from the
    // folder that holds "corpus", so the test moves there before the replay.
    manifest.erase("workingFolder");
    manifest.erase("resultsFolder");
    for (auto& input : manifest["inputs"])
        input.erase("absolutePath");
    std::ofstream(moved / "results" / "old.json") << manifest.dump(2);
    fs::current_path(moved);
    ASSERT_EQ(run({"--replay", "results/old.json", "--out-dir", "old-again"}, false), CLI_OK) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(logsOf(moved / "old-again"), expected);
}

// One run per log folder: a run on a folder whose lock another run holds is refused with the holder
// named, and the holder's logs stay as they were; a lock left by a process that is gone is taken
// over.
TEST_F(CliRun, ASecondRunOnALockedLogFolderIsRefused)
{
    ASSERT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK) << err.str();
    // Keeps the text of every file in the folder, the manifest included, as the state that the
    // refused run must not touch.
    std::map<std::string, std::string> logs;
    for (const auto& entry : fs::directory_iterator(m_dir))
        logs[entry.path().filename().string()] = readAll(entry.path().string());
    {
        // The lock is taken by the test's own process, so the message must name the process number
        // of the test, and the lock has to hold against a second run within the same process too.
        zz::Result<zz::LogFolderLock> held = zz::LogFolderLock::take(m_dir);
        ASSERT_TRUE(held) << held.error().message();
        // Target and reference are swapped against the first run. If the refused run wrote
        // anything, its logs would differ; the same arguments would have hidden that.
        EXPECT_EQ(run({"--quiet", "--target", REF, "--reference", TAR}), CLI_ANALYSIS_FAILED);
        EXPECT_EQ(err.str(),
                  "Another analysis (process " + std::to_string(::getpid()) + ") is writing the logs in " + m_dir
                      + "; wait for it to finish or choose another folder\n");
        for (const auto& [name, text] : logs)
            EXPECT_EQ(readAll(m_dir + "/" + name), text) << name;
    }
    // The lock went out of scope with the block above, and releasing it removes its file.
    EXPECT_FALSE(fs::exists(m_dir + "/logger.lock"));

    // A process that died holding the lock leaves its file behind, but no lock.
    std::ofstream(m_dir + "/logger.lock") << "999999999\n";
    EXPECT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK) << err.str();
    EXPECT_FALSE(fs::exists(m_dir + "/logger.lock"));
    for (const auto& [name, text] : logs) {
        if (name != "logger_run.json") { // it records when the run was
            EXPECT_EQ(readAll(m_dir + "/" + name), text) << name;
        }
    }
}

TEST_F(CliRun, NoManifestWritesNoManifest)
{
    ASSERT_EQ(run({"--quiet", "--no-manifest", "--target", TAR, "--reference", REF}), CLI_OK) << err.str();
    // The keyword log shows that the run did write its results, so the missing manifest is due to
    // the option and not to a failed run.
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/logger_keywords.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/logger_run.json"));
}

TEST_F(CliRun, AnalysisFailureExitsWithOneAndTheMessage)
{
    const std::string missing = m_dir + "/missing.txt";
    // The first target file is readable, so the failure comes in the middle of the reading. The
    // message counts files from one, hence "2 of 2", and gives the reason first and the place
    // after an empty line. Neither a summary nor a keyword log may appear from the part already
    // read.
    EXPECT_EQ(run({"--target", TAR, missing, "--reference", REF}), CLI_ANALYSIS_FAILED);
    const std::string message = err.str();
    EXPECT_EQ(message.rfind("Unable to read file: " + missing + "\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("while reading target file 2 of 2"), std::string::npos) << message;
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/logger_keywords.txt"));
}

} // namespace

// --skip-unreadable: a missing and an undecodable target file are named with their reasons on
// standard error and in the manifest, and the logs are those of a run given the readable file alone.
TEST_F(CliRun, SkipUnreadableLeavesOutWhatCannotBeRead)
{
    const std::string missing = m_dir + "/gone.txt";
    const std::string binary = m_dir + "/zone.txt";
    {
        std::ofstream file(binary, std::ios::binary);
        // The length is given because the text holds zero bytes, at which a string built from the
        // literal alone would end after 5 characters. The first zero byte is at offset 5, the
        // position named in the expected message.
        file << std::string("TZif2\0\0\0\x81", 9);
    }
    // The unreadable files stand on both sides of the readable one, so the run has to go on after
    // a file it leaves out, and leaving out the last one must not spoil the result.
    ASSERT_EQ(run({"--target", missing, TAR, binary, "--reference", REF, "--skip-unreadable", "--quiet"}), 0)
        << err.str();
    EXPECT_NE(err.str().find("left out: " + missing + ": Unable to read file: " + missing + "\n"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("left out: " + binary
                             + ": The file is not UTF-8, UTF-16, Windows-1252 or ASCII text "
                               "(byte 0x00 at offset 5: this looks like a binary file, not text)"),
              std::string::npos)
        << err.str();
    const std::string manifest = log("logger_run.json");
    EXPECT_NE(manifest.find("\"leftOut\""), std::string::npos);
    EXPECT_NE(manifest.find("\"Leave out files that cannot be read or decoded\": true"), std::string::npos);
    // Copies of the logs, taken before the next run writes over them in the same folder.
    const std::string logs[] = {log("logger_keywords.txt"), log("logger_file_keywords.txt"), log("logger_stats.txt")};

    // The comparison run names only the readable file. Equal logs mean that the files left out add
    // no row, no token and no change to the scores.
    ASSERT_EQ(run({"--target", TAR, "--reference", REF, "--quiet"}), 0) << err.str();
    EXPECT_EQ(logs[0], log("logger_keywords.txt"));
    EXPECT_EQ(logs[1], log("logger_file_keywords.txt"));
    EXPECT_EQ(logs[2], log("logger_stats.txt"));
    // With nothing left out the manifest has no such key at all, not an empty list.
    EXPECT_EQ(log("logger_run.json").find("leftOut"), std::string::npos);

    // Without the option the missing file ends the run.
    EXPECT_EQ(run({"--target", missing, TAR, "--reference", REF, "--quiet"}), 1);
    EXPECT_EQ(err.str().rfind("Unable to read file: " + missing, 0), 0u) << err.str();
}

// --target-format xml --layer lemma --lemma hw: the lemmas of the token elements are the keywords,
// as those of the same text written as a vertical file.
TEST_F(CliRun, XmlTargetCountsTheLemmaAttribute)
{
    const std::string xml = m_dir + "/text.xml", vertical = m_dir + "/text.vrt", reference = m_dir + "/ref.txt";
    const auto writeFile = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    // The header's title must not be counted, and the punctuation sits in an element of its own.
    // The tags and attribute names are chosen to show up in the keyword list if markup were read
    // as text.
    writeFile(xml,
              "<?xml version=\"1.0\"?>\n<bncDoc><teiHeader><title>Header words</title></teiHeader><wtext>\n"
              "<s><w c5=\"NN2\" hw=\"rock\">Rocks </w><w c5=\"VVD\" hw=\"fall\">fell</w><c c5=\"PUN\">.</c></s>\n"
              "<s><w c5=\"NN1\" hw=\"rock\">Rock </w><w c5=\"VVZ\" hw=\"fall\">falls</w></s>\n"
              "</wtext></bncDoc>\n");
    writeFile(vertical,
              "<s>\nRocks\trock\tNN2\nfell\tfall\tVVD\n.\t.\tPUN\n</s>\n<s>\nRock\trock\tNN1\n"
              "falls\tfall\tVVZ\n</s>\n");
    // Neither "rock" nor "fall" occurs in the reference, so both are over-used in the target and
    // must be in the list when no threshold applies.
    writeFile(reference, "the cat sat on the mat and the dog lay by the door\n");
    const std::vector<std::string> common
        = {"--reference", reference, "--layer", "lemma", "--threshold", "none", "--cutoff", "-1", "--quiet"};
    std::vector<std::string> args = {"--target", xml, "--target-format", "xml", "--lemma", "hw"};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(run(args), CLI_OK) << err.str();
    const std::string keywords = log("logger_keywords.txt");
    EXPECT_NE(keywords.find("rock\t"), std::string::npos) << keywords;
    EXPECT_NE(keywords.find("fall\t"), std::string::npos) << keywords;
    // "fell" is a word form whose lemma is "fall", so finding it would mean that the forms were
    // counted. The others are header text, tags, and names of attributes or elements. The tab
    // again limits the search to the end of a keyword.
    for (const char* markup : {"fell", "header", "nn2", "c5", "hw", "wtext", "pun"})
        EXPECT_EQ(keywords.find(std::string(markup) + "\t"), std::string::npos) << markup << "\n" << keywords;

    args = {"--target", vertical, "--target-format", "vertical", "--lemma", "2"};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(run(args), CLI_OK) << err.str();
    // The vertical file holds the same words, lemmas and tags, so the whole list with its scores
    // must be the same, and the format must have no influence on the counts.
    EXPECT_EQ(log("logger_keywords.txt"), keywords);
}
