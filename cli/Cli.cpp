/*
 * Turns a command line into one analysis run or one concordance search, and the outcome into an
 * exit code and text on the two streams passed in. runCli binds the options to a settings object
 * and some text variables, lets the parser refuse bad values, then converts, expands and checks
 * the rest before any log is written; problems found there travel as UsageError to a single
 * handler. The analysis reports through an observer that draws the progress bar and gathers the
 * figures of the closing summary. Ctrl+C reaches the running job through process-wide atomics,
 * which are set before the signal handler is installed, so calls of runCli must not overlap within
 * one process.
 */
#include "Cli.h"

#include "common/StageTimings.h"
#include "concordance/Concordance.h"
#include "corpus/CorpusFiles.h"
#include "formats/LayerDetection.h"
#include "logs/LogFolderLock.h"
#include "manifest/RunManifest.h"
#include "run/Analysis.h"
#include "run/AnalysisObserver.h"
#include "settings/AnalysisSettings.h"
#include "settings/SettingLabels.h"
#include "text/Tokenizer.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these two with a leading underscore; the macros let the terminal test
// in runCli use one spelling on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The validator of a setting's option: the value must be one of the table's short names or, for a
// label option, one of its labels. Anything else is refused while the arguments are parsed, so
// before any file is read, with the option's name and the valid values.
template <class E>
CLI::Validator settingValidator(bool byLabel)
{
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to show. The second argument is the value list printed in the help; it stays empty for label
    // options, whose labels appear only in the error message.
    return CLI::Validator(
        [byLabel](std::string& text) -> std::string {
            if (byLabel ? zz::settingFromLabel<E>(text).has_value() : zz::settingFromShortName<E>(text).has_value())
                return {};
            return "unknown " + std::string(zz::settingTableOf<E>().what) + " \"" + text + "\"; the valid values are "
                + (byLabel ? zz::validSettingLabels<E>() : zz::validSettingShortNames<E>());
        },
        byLabel ? std::string() : "{" + zz::validSettingShortNames<E>() + "}");
}

template <class E>
std::string shortName(E value)
{
    return std::string(zz::settingShortName(value));
}

// Initial option texts come from the settings table through this function, so the default shown in
// the help and the default used by the run are the same, and converting such a text back to its
// enum value succeeds.
template <class E>
std::string defaultShortName()
{
    return shortName(zz::defaultSetting<E>());
}

// "--mode keywords", as the user would type it.
std::string modeOption(zz::AnalysisMode mode)
{
    // Messages build the option text from the table's short name, so they keep matching what the
    // parser accepts if a short name changes.
    return "--mode " + shortName(mode);
}

// The setting chosen by a validated short name, or by the label when its option was given.
template <class E>
E chosenSetting(const std::string& shortName, const CLI::Option* labelOption, const std::string& label)
{
    // Both lookups are dereferenced without a test. That holds because each text has passed
    // settingValidator or is a table default; a caller passing an unchecked text would dereference
    // an empty optional. The label wins whenever its option was given, even if the short-name
    // option was given too.
    return labelOption && labelOption->count() > 0 ? *zz::settingFromLabel<E>(label)
                                                   : *zz::settingFromShortName<E>(shortName);
}

// Options given that do nothing in the chosen mode: a warning each on err, and the run goes on.
void warnAboutIdleOptions(const CLI::App& app, zz::AnalysisMode mode, std::ostream& err)
{
    // The tests use the option count, not the value, so giving an option its default value still
    // draws the warning, while defaults that were never typed do not.
    if (mode == zz::AnalysisMode::KeywordList) {
        // Keyword-list mode neither reads a reference corpus nor scores, sorts or cuts off: the
        // keyword list is the keyword files' keywords in their order.
        for (const char* name : {"--reference", "--reference-list", "--keyness", "--keyness-label", "--threshold",
                                 "--threshold-label", "--effect", "--effect-label", "--separately", "--cutoff",
                                 "--sort", "--ascending", "--min-effect", "--basis"})
            if (app.count(name) > 0)
                err << "warning: " << name << " has no effect with " << modeOption(mode) << "\n";
    } else if (app.count("--keyword-list") > 0) {
        // Without --mode the text says that the mode is the default, since a user who typed only
        // --keyword-list may not know that one was chosen for them.
        err << "warning: --keyword-list has no effect with " << modeOption(mode)
            << (app.count("--mode") > 0 ? "" : " (the default)") << "; add "
            << modeOption(zz::AnalysisMode::KeywordList) << " to take the keywords from the keyword lists\n";
    }
}

// Paths travel through settings, messages and logs as UTF-8 text, and become fs::path only for
// file system calls. Going through this pair matters on Windows, where building an fs::path
// straight from a std::string reads the bytes in the system code page instead.
std::string pathText(const fs::path& p)
{
    return zz::utf8FromPath(p);
}

fs::path toPath(const std::string& utf8)
{
    return zz::pathFromUtf8(utf8);
}

// Thrown by the checks that follow a successful parse and caught only in runCli, which prints the
// message with a hint at --help and returns CLI_USAGE_ERROR. It has no standard exception base, so
// a handler for std::exception would not catch it.
struct UsageError
{
    std::string message;
};

// Replaces every folder among paths by the corpus files of format below it, as the window's folder
// dialog takes them (zz::corpusFilesBelow: for plain text ".txt" or ".TXT", any depth, natural
// order). Other paths stay as given, so a missing file reaches the analysis and fails there with its
// own message. A path named twice, directly or through folders, is kept once, with a warning on err.
std::vector<std::string> expandFolders(const std::vector<std::string>& paths, const char* option, std::ostream& err,
                                       zz::CorpusFormat format = zz::CorpusFormat::Plain)
{
    // Files of a folder go in at the place where the folder was named, so arguments "b.txt dir
    // a.txt" give b.txt, then the files below dir, then a.txt.
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        std::error_code ec;
        // The error_code overload keeps a path that is missing or cannot be examined from throwing
        // here; it counts as no folder and is passed on.
        if (!fs::is_directory(toPath(path), ec)) {
            out.push_back(path);
            continue;
        }
        zz::Result<std::vector<std::string>> found = zz::corpusFilesBelow(path, format);
        // A folder that cannot be listed and a folder without matching files are told apart: the
        // first gives the reason of the failure, the second names the extensions looked for.
        // Neither may pass quietly, since the corpus would then be smaller than the user believes.
        if (!found)
            throw UsageError {std::string(option) + ": " + found.error().description + ": " + found.error().detail};
        if (found->empty())
            throw UsageError {std::string(option) + ": no " + zz::describeCorpusFileExtensions(format)
                              + " file in the folder " + path};
        out.insert(out.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
    }
    // Duplicates are looked for only after all folders are expanded, because a file may be named
    // directly and also lie below a named folder. The call takes them out of the list itself and
    // yields the paths to warn about; left in, such a file's words would count twice.
    for (const std::string& path : zz::removeDuplicatePaths(out))
        err << option << ": " << path << " is named more than once; it is counted once\n";
    return out;
}

// When the layer counted needs a lemma or a tag whose place was not given, takes it from the first
// file of the first annotated corpus (the target's, else the reference's) and says so on err.
// Nothing found for a place needed is a usage error naming the option to give. A file that cannot
// be read is left to the run, which names it.
void detectMissingLayers(const CLI::App& app, zz::AnalysisSettings& settings, std::ostream& err)
{
    const zz::TokenLayer layer = settings.layers.layer;
    // The combined layer needs both places, the plain word layer neither. With the word layer
    // nothing stays open below, so the function returns before it opens a file.
    const bool needsLemma = layer == zz::TokenLayer::Lemma || layer == zz::TokenLayer::LemmaTag;
    const bool needsTag = layer == zz::TokenLayer::Tag || layer == zz::TokenLayer::LemmaTag;
    // The reference's annotation matters only when its running text is read: keyword-list mode
    // reads no reference, and a frequency list has no token layers.
    const bool referenceRead = settings.tabIndex == zz::AnalysisMode::ReferenceCorpus && !settings.useRefCorpusList;
    zz::CorpusFormat format = zz::CorpusFormat::Plain;
    // Points into settings and stays null when no corpus with layers is read. The target is asked
    // first; the reference is looked at only if the target is plain or a frequency list.
    const std::vector<std::string>* files = nullptr;
    if (zz::hasLayers(settings.targetFormat) && !settings.useTarCorpusList) {
        format = settings.targetFormat;
        files = &settings.tarFilenames;
    } else if (zz::hasLayers(settings.referenceFormat) && referenceRead) {
        format = settings.referenceFormat;
        files = &settings.refFilenames;
    }
    // CoNLL-U's columns are the format's own; a word without a lemma or tag ("_") counts under its
    // form, and the run says how many did.
    if (files == nullptr || files->empty() || format == zz::CorpusFormat::Conllu)
        return;
    zz::OpenLayerPlaces open;
    if (format == zz::CorpusFormat::Tagged) {
        // Tagged text has no lemma, which its reader says; the tag is where the separator splits.
        open.tagSeparator = needsTag && app.count("--tag-separator") == 0;
    } else {
        // A place counts as open only if its option was not typed, so detection leaves a place the
        // user chose alone. For example, --layer lemma_tag with --tag 2 leaves only the lemma to
        // be found.
        open.lemma = needsLemma && app.count("--lemma") == 0;
        open.tag = needsTag && app.count("--tag") == 0;
    }
    if (!open.lemma && !open.tag && !open.tagSeparator)
        return;
    const std::string& first = files->front();
    const zz::Result<zz::DetectedLayers> found = zz::detectLayers(first, format, settings.layers.tokenElement);
    if (!found)
        return;
    // Writes the places found into settings.layers, but only those marked open, and returns what
    // it used so that the checks and the note below speak of the same places.
    const zz::DetectedLayers used = zz::takeDetectedLayers(*found, settings.layers, open);
    const std::string place = format == zz::CorpusFormat::Xml ? " NAME" : " COLUMN";
    // Prefix shared by the three errors. An XML target with --layer lemma and nothing found gives
    // "--layer lemma: no lemma found in a.xml; give --lemma NAME"; a vertical file would end in
    // COLUMN.
    std::string given = "--layer ";
    given += zz::settingShortName(layer);
    given += ": ";
    if (open.lemma && !used.foundLemma())
        throw UsageError {given + "no lemma found in " + first + "; give --lemma" + place};
    if (open.tag && !used.foundTag())
        throw UsageError {given + "no tag found in " + first + "; give --tag" + place};
    if (open.tagSeparator && !used.foundTag())
        throw UsageError {given + "no tag separator found in " + first + "; give --tag-separator"};
    err << zz::detectionNote(first, used) << "\n";
}

// Ctrl+C asks the run to stop, leaving out the file it is on, so the logs stay whole; a second Ctrl+C
// ends the process the usual way.
std::atomic<zz::Analysis*> g_interruptible {nullptr};
// Kept apart from the analysis pointer because runCli still needs to know about the stop after the
// run has ended and the pointer has been cleared.
std::atomic<bool> g_interrupted {false};
// A C++ signal handler may touch atomics only if they are lock-free. On a platform where these
// would use a lock, the build stops here instead of risking a deadlock inside onInterrupt.
static_assert(std::atomic<zz::Analysis*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The stop flag of a --kwic search.
std::atomic<bool> g_kwicRunning {true};

// Serves both jobs: an analysis is reached through g_interruptible, a concordance search through
// g_kwicRunning. The pointer is null while no analysis runs, hence the test. Putting back the
// default action as the last step is what lets a second Ctrl+C end the process. The handler does
// not print; the messages come from runCli once the job has returned.
extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
    g_kwicRunning.store(false);
    if (zz::Analysis* analysis = g_interruptible.load())
        analysis->mystop();
    std::signal(SIGINT, SIG_DFL);
}

// Receives the events of a run, shows progress on err and keeps the numbers for the summary that
// runCli prints afterwards. With progress off, draw and clear do nothing, while warnings and
// left-out files are still written. It holds err by reference, so the stream must outlive it.
class CliObserver final : public zz::AnalysisObserver
{
public:
    CliObserver(std::ostream& err, bool progress)
        : m_err(err)
        , m_progress(progress)
    { }

    void progressTotal(std::int64_t files) override
    {
        m_total = files;
        draw();
    }

    void processed(const std::string&) override
    {
        ++m_done;
        draw();
    }
    void selected(const zz::KeywordSelectionCounts& counts) override { m_selection = counts; }
    void keyed(const zz::KeywordRow&) override { ++m_keywords; }
    // Stores the size even when the list is empty, so a run that looked for negative keywords and
    // found none reports 0, while a run that never got there leaves the optional empty.
    void negativeKeyed(const std::vector<zz::KeywordRow>& rows) override { m_negative = rows.size(); }
    // Neither the progress bar nor the summary uses the rows per file, so they are dropped here.
    void filekeyed(const zz::FileKeywordsRow&) override { }
    // Adds up the tokens of the ranked files; the sum is what the summary shows as the size of the
    // target corpus.
    void ranked(const zz::FileRankRow& row) override { m_tokens += row.allTokens; }
    // Having a message at all is what marks the run as failed: runCli tests error() and returns
    // CLI_ANALYSIS_FAILED without a summary.
    void errored(const std::string& message) override { m_error = message; }
    void leftOut(const std::string& path, const std::string& reason) override
    {
        // The bar is wiped first, or the message would be appended to its line. Since clear resets
        // m_drawn, the draw afterwards skips the time limit and brings the bar back at once.
        clear();
        m_err << "left out: " << path << ": " << reason << "\n";
        draw();
    }
    void warned(const std::string& text) override
    {
        clear();
        m_err << "warning: " << text << "\n";
        draw();
    }

    const std::optional<zz::KeywordSelectionCounts>& selection() const { return m_selection; }

    // Removes the progress bar so that the next line starts clean.
    void clear()
    {
        // The cursor still stands on the bar's line, so overwriting it with as many blanks as the
        // last bar had characters empties it; the final carriage return puts the next text in the
        // first column.
        if (m_progress && m_drawn) {
            m_err << "\r" << std::string(m_lastWidth, ' ') << "\r" << std::flush;
            m_drawn = false;
        }
    }

    const std::optional<std::string>& error() const { return m_error; }
    std::int64_t keywords() const { return m_keywords; }
    // None in keyword-list mode and for a run that ended before them.
    const std::optional<std::size_t>& negativeKeywords() const { return m_negative; }
    std::int64_t rankedTokens() const { return m_tokens; }

private:
    // At most ten times a second, and for the last file: a redraw per file would cost the run a
    // write to the terminal for each of thousands of files.
    void draw()
    {
        if (!m_progress)
            return;
        const auto now = std::chrono::steady_clock::now();
        // m_drawn is tested first because m_drawnAt has no meaning before the first draw. Once
        // m_done reaches m_total the time limit no longer applies, so the bar does not stay at an
        // earlier count.
        if (m_drawn && m_done < m_total && now - m_drawnAt < std::chrono::milliseconds(100))
            return;
        m_drawnAt = now;
        constexpr std::int64_t width = 30;
        // Integer division rounds down: 7 of 20 files fill 30 * 7 / 20 = 10 of the 30 cells. The
        // min keeps the bar within its width if more files are reported than announced; otherwise
        // width - filled would turn negative and become a huge string length. A total of 0 shows a
        // full bar, which also avoids dividing by zero.
        const std::int64_t filled = m_total > 0 ? width * std::min(m_done, m_total) / m_total : width;
        std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#')
            + std::string(static_cast<std::size_t>(width - filled), '-') + "] " + std::to_string(m_done) + "/"
            + std::to_string(m_total) + " files";
        m_lastWidth = line.size();
        m_err << "\r" << line << std::flush;
        m_drawn = true;
    }

    std::ostream& m_err;
    bool m_progress;
    std::int64_t m_total = 0;
    std::int64_t m_done = 0;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_drawnAt;
    // Length of the last bar drawn, which clear needs to know how many characters to blank.
    std::size_t m_lastWidth = 0;
    std::int64_t m_keywords = 0;
    std::int64_t m_tokens = 0;
    std::optional<zz::KeywordSelectionCounts> m_selection;
    std::optional<std::string> m_error;
    std::optional<std::size_t> m_negative;
};

// std::to_chars writes a decimal point whatever the locale, so the output is the same on every
// system. 1.5 becomes "1.50 s" with the default two decimals. A value too long for the buffer
// gives "? s" instead of a cut number.
std::string formatSeconds(double seconds, int decimals = 2)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, decimals);
    return (ec == std::errc {} ? std::string(buf, end) : std::string("?")) + " s";
}

// The stage split of --timings: one line per stage, then their sum and the wall-clock time.
void printTimings(std::ostream& err, const zz::StageTimings& timings, unsigned threads, double wallSeconds)
{
    err << "Timings (CPU time per stage";
    if (threads > 1)
        err << ", summed over " << threads << " reading threads and the run's own";
    err << "):\n";
    // The sum is of CPU time, so with several reading threads it can exceed the wall-clock time
    // printed after it.
    double sum = 0;
    auto line = [&](std::string_view name, double seconds) {
        // Pads names to a column of 12 characters: "all stages" has 10 and gets 2 blanks. A name
        // of 12 or more still gets one, so the subtraction cannot wrap around and the number never
        // touches the name.
        err << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << formatSeconds(seconds, 3)
            << "\n";
    };
    for (std::size_t k = 0; k < zz::kStageCount; ++k) {
        const double seconds = static_cast<double>(timings.nanoseconds(static_cast<zz::Stage>(k))) / 1e9;
        sum += seconds;
        line(zz::STAGE_NAMES[k], seconds);
    }
    line("all stages", sum);
    line("wall clock", wallSeconds);
}

// --kwic: the concordance of one word over the target files on out, a line per hit (path, line
// number, left context, hit, right context, tab-separated; annotated files in their running text,
// and when the layer counted is not the word form, the hit's value in a sixth field); a file that
// cannot be searched is named on err and the search goes on, ending with CLI_ANALYSIS_FAILED.
int runKwic(const zz::AnalysisSettings& settings, const std::string& word, int contextChars, unsigned threads,
            std::ostream& out, std::ostream& err)
{
    // The tokenizer and the file format both derive from the same rules as an analysis with these
    // settings, so the search splits words as the analysis does.
    const zz::TokenRules rules = zz::tokenRules(settings);
    const zz::Tokenizer tokenizer = zz::makeTokenizer(rules);
    const zz::ConcordanceRequest request {settings.tarFilenames, word, contextChars, zz::formatChoice(rules)};
    const bool showValue = zz::hasLayers(rules.format) && rules.layers.layer != zz::TokenLayer::Word;
    bool problems = false;
    // One buffer reused for each file to spare allocations. The callback below writes to it and to
    // both streams without a lock, so its calls must come one at a time.
    std::string text;
    // Both flags are reset before the handler is installed: an interrupted earlier call leaves
    // them changed, and resetting them afterwards could wipe out a Ctrl+C that had just arrived.
    g_interrupted.store(false);
    g_kwicRunning.store(true);
    auto previousHandler = std::signal(SIGINT, onInterrupt);
    // A thread count of 0 means one per core; hardware_concurrency may itself return 0 when it
    // cannot tell, so at least one thread is asked for.
    const zz::Result<std::int64_t> hits = zz::searchConcordance(
        request, tokenizer, threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads, g_kwicRunning,
        [&](zz::ConcordanceFile&& file) {
            // file.file is an index into the request's file list, which is a copy of
            // settings.tarFilenames in the same order, so it can look up the path here.
            const std::string& path = settings.tarFilenames[file.file];
            if (file.problem) {
                err << "zizezir-cli: " << path << ": " << *file.problem << "\n";
                problems = true;
                return;
            }
            text.clear();
            for (const zz::ConcordanceLine& line : file.lines) {
                text += path;
                text += '\t';
                text += std::to_string(line.line);
                for (const std::string* field : {&line.left, &line.hit, &line.right}) {
                    text += '\t';
                    text += *field;
                }
                if (showValue) {
                    text += '\t';
                    text += line.value;
                }
                text += '\n';
            }
            // A file's lines go out in one write after all of them are built.
            out << text;
        });
    // Gives the caller its own handler back, also when onInterrupt has meanwhile set the default
    // action.
    std::signal(SIGINT, previousHandler);
    out.flush();
    if (!hits && hits.error().code == zz::ErrorCode::Stopped)
        return CLI_INTERRUPTED;
    // Nothing printed must not read as a search that never ran.
    if (hits && *hits == 0) {
        const std::size_t files = settings.tarFilenames.size();
        err << "zizezir-cli: no occurrence of \"" << word << "\" in "
            << (files == 1 ? std::string("the target file") : "the " + std::to_string(files) + " target files");
        // From here on the message tries to explain why nothing was found: the phrase may hold a
        // number of words that the chosen counting unit never counts. The phrase is split by the
        // same tokenizer as the text, so its words are counted as the search saw them.
        std::size_t words = 0;
        tokenizer.forEachToken(word, [&](std::string_view token) { words += token.empty() ? 0 : 1; });
        const zz::SequenceLengths lengths = tokenizer.sequences();
        // The unit that counts sequences up to the phrase's length, when one does.
        const zz::SettingLabel<zz::CountingUnit>* fitting = nullptr;
        // Finds the greatest length that some unit covers, starting from 1 for single words, and
        // the unit whose greatest length is exactly the phrase's. A three-word phrase thus leads
        // to the unit that ends at three, not to a longer one.
        std::size_t longest = 1;
        for (const auto& entry : zz::settingTableOf<zz::CountingUnit>().entries) {
            longest = std::max<std::size_t>(longest, zz::sequenceLengths(entry.value).longest);
            if (zz::sequenceLengths(entry.value).longest == words)
                fitting = &entry;
        }
        // Three cases, tried in order. Single words are counted and a unit fits: its --ngrams
        // value is suggested. The phrase is longer than any unit reaches: the limit is named.
        // Sequences are counted but the phrase lies outside their range, such as one word where 2
        // to 3 are counted: the range is named. Otherwise the plain message stands, because the
        // word is simply not there.
        if (words > 1 && lengths.words() && fitting)
            err << "; it holds " << words << " words, and single words are counted: --ngrams " << fitting->shortName
                << " counts and finds such sequences";
        else if (words > longest)
            err << "; it holds " << words << " words, and sequences of at most " << longest << " words are counted";
        else if (!lengths.words() && (words < lengths.shortest || words > lengths.longest))
            err << "; it holds " << words << " words, and sequences of " << lengths.shortest << " to "
                << lengths.longest << " words are counted";
        err << "\n";
    }
    // Files that could not be searched make the call fail even if others gave hits, so a script
    // can tell that the output is incomplete.
    return problems ? CLI_ANALYSIS_FAILED : CLI_OK;
}

} // namespace

// args holds the program name first, as argv does. The steps keep a fixed order: parse, settle
// settings, take the folder lock, run, report. Usage errors return before the lock is taken, and
// the summary is printed only if the run reported no error.
int runCli(std::vector<std::string> args, std::ostream& out, std::ostream& err)
{
    CLI::App app {
        "Finds the keywords of a target corpus and ranks its files by how many keyword types and tokens "
        "they hold. Writes logger_keywords.txt, logger_file_keywords.txt and logger_stats.txt, and beside them "
        "logger_dispersion.txt, logger_rarefied.txt and, against a reference corpus, logger_negative_keywords.txt.",
        "zizezir-cli"};
    app.set_version_flag("--version", std::string("zizezir-cli ") + ZIZEZIR_VERSION);

    zz::AnalysisSettings settings;
    // Choices are parsed as text and turned into enum values after the parse. Each text starts as
    // the table's default, because the later conversion dereferences its result also for options
    // that were not given, and because the help shows the value held when the option is added.
    std::string mode = defaultShortName<zz::AnalysisMode>();
    std::string keyness = defaultShortName<zz::KeynessMeasure>();
    std::string threshold = defaultShortName<zz::KeynessThreshold>();
    std::string effect = defaultShortName<zz::EffectMeasure>();
    std::string keynessLabel;
    std::string thresholdLabel;
    std::string effectLabel;
    std::string sort = defaultShortName<zz::SortSection>();
    std::string basis = defaultShortName<zz::KeynessBasis>();
    std::string ngrams = defaultShortName<zz::CountingUnit>();
    std::string words = defaultShortName<zz::WordMode>();
    std::string targetFormat = defaultShortName<zz::CorpusFormat>();
    std::string referenceFormat = defaultShortName<zz::CorpusFormat>();
    std::string layer = defaultShortName<zz::TokenLayer>();
    bool ascending = false;
    std::string outDir = ".";
    bool quiet = false;
    unsigned threads = 0;
    bool timings = false;

    // expected(1, -1) lets one option take any number of values but not none, so "--target a.txt
    // b.txt" gives two files.
    app.add_option("--target", settings.tarFilenames, "target corpus files, or folders of .txt files")->expected(1, -1);
    app.add_option("--reference", settings.refFilenames, "reference corpus files, or folders of .txt files")
        ->expected(1, -1);
    app.add_option("--keyword-list", settings.keywordFilenames, "keyword-list files, or folders of .txt files")
        ->expected(1, -1);
    app.add_option("--mode", mode,
                   "where the keywords come from: " + shortName(zz::AnalysisMode::ReferenceCorpus)
                       + " (a reference corpus) or " + shortName(zz::AnalysisMode::KeywordList)
                       + " (the keyword-list files)")
        ->check(settingValidator<zz::AnalysisMode>(false))
        ->capture_default_str();
    app.add_option("--keyness", keyness, "keyness statistic")
        ->check(settingValidator<zz::KeynessMeasure>(false))
        ->capture_default_str();
    app.add_option("--threshold", threshold,
                   "significance threshold; " + shortName(zz::KeynessThreshold::None)
                       + " keeps every type of the positive direction")
        ->check(settingValidator<zz::KeynessThreshold>(false))
        ->capture_default_str();
    app.add_option("--effect", effect, "effect-size measure")
        ->check(settingValidator<zz::EffectMeasure>(false))
        ->capture_default_str();
    app.add_option("--basis", basis,
                   "what keyness compares: the tokens of a type, or the files holding it (text-dispersion keyness; "
                   "a frequency list counts as one file)")
        ->check(settingValidator<zz::KeynessBasis>(false))
        ->capture_default_str();
    app.add_option("--ngrams", ngrams,
                   "what is counted: words (1), or every sequence of 2 to N consecutive words within a line, "
                   "scored as one list")
        ->check(settingValidator<zz::CountingUnit>(false))
        ->capture_default_str();
    CLI::Option* keynessLabelOption = app.add_option("--keyness-label", keynessLabel,
                                                     "the keyness label as the application's list names it "
                                                     "(overrides --keyness)")
                                          ->check(settingValidator<zz::KeynessMeasure>(true));
    CLI::Option* thresholdLabelOption = app.add_option("--threshold-label", thresholdLabel,
                                                       "the threshold label as the application's list names it "
                                                       "(overrides --threshold)")
                                            ->check(settingValidator<zz::KeynessThreshold>(true));
    CLI::Option* effectLabelOption = app.add_option("--effect-label", effectLabel,
                                                    "the effect-size label as the application's list names it "
                                                    "(overrides --effect)")
                                         ->check(settingValidator<zz::EffectMeasure>(true));
    // -1 is the one negative value let through; it stands for no limit, so 0 and up remain real
    // limits.
    app.add_option("--cutoff", settings.cutoff, "how many keywords are output at most; -1 for all")
        ->check(CLI::Range(std::int64_t {-1}, std::numeric_limits<std::int64_t>::max()))
        ->capture_default_str();
    app.add_option("--norm", settings.normValue, "the number of words per which the ranking normalises")
        ->check(CLI::Range(std::int64_t {1}, std::numeric_limits<std::int64_t>::max()))
        ->capture_default_str();
    // In CLI11 the exclamation mark makes the second name a negated flag: --no-ignore-case stores
    // false in the same field.
    app.add_flag("--ignore-case,!--no-ignore-case", settings.ignoreCase,
                 "lower-case the text before tokenising (default on)");
    app.add_option("--token-def", settings.tokenDef, "token definition, a regular expression")->capture_default_str();
    app.add_option("--target-format", targetFormat,
                   "how the target's running-text files are read: plain; xml (XML, or HTML for .html and .htm "
                   "files: their text, not their markup, with --token-element elements as tokens); an "
                   "annotated format (vertical, conllu, tagged) whose tokens count by --layer; or documents "
                   "(.txt, .docx, .odt, .epub and .pdf files in any case, their text counted as plain text)")
        ->check(settingValidator<zz::CorpusFormat>(false))
        ->capture_default_str();
    app.add_option("--reference-format", referenceFormat, "the same for the reference corpus")
        ->check(settingValidator<zz::CorpusFormat>(false))
        ->capture_default_str();
    app.add_option("--layer", layer, "what of an annotated token counts: word, lemma, tag or lemma_tag")
        ->check(settingValidator<zz::TokenLayer>(false))
        ->capture_default_str();
    // A number names a column, anything else an XML attribute.
    const auto columnOrAttribute = [](std::size_t& column, std::string& attribute) {
        return [&column, &attribute](const std::string& given) {
            if (!zz::setLayerPlace(given, column, attribute))
                throw CLI::ValidationError("column " + given + " is too large");
        };
    };
    app.add_option_function<std::string>(
           "--lemma", columnOrAttribute(settings.layers.lemmaColumn, settings.layers.lemmaAttribute),
           "where the lemma is: a column of a vertical file (the word form is column 1) or an attribute of an "
           "XML token element (such as hw or lemma); CoNLL-U: LEMMA")
        ->type_name("NAME|COLUMN");
    app.add_option_function<std::string>(
           "--tag", columnOrAttribute(settings.layers.tagColumn, settings.layers.tagAttribute),
           "where the tag is: a column of a vertical file or an attribute of an XML token element (such as c5 or "
           "pos); CoNLL-U: UPOS, or 5 for XPOS")
        ->type_name("NAME|COLUMN");
    app.add_option("--token-element", settings.layers.tokenElement,
                   "the XML element each of which is one token; files without it are read as running text")
        ->capture_default_str();
    app.add_option("--tag-separator", settings.layers.tagSeparator,
                   "what joins a word and its tag in tagged text; a word is split at its last one")
        ->capture_default_str();
    app.add_option("--words", words,
                   "how words are found: regex (by --token-def) or unicode (Unicode's word boundaries, with "
                   "dictionaries for Chinese, Japanese, Thai, Khmer, Lao and Burmese, on NFC text)")
        ->check(settingValidator<zz::WordMode>(false))
        ->capture_default_str();
    app.add_flag("--skip-unreadable", settings.skipUnreadable,
                 std::string(zz::kSkipUnreadableLabel)
                     + ", each named with its reason on standard error and in the manifest (default off: such a "
                       "file ends the run)");
    app.add_flag("--target-list", settings.useTarCorpusList, "the target files are frequency lists");
    app.add_flag("--reference-list", settings.useRefCorpusList, "the reference files are frequency lists");
    app.add_flag("--separately", settings.useTarFilesSep, "score the target corpus after each target file");
    app.add_option("--sort", sort, "sort key of the keyword list")
        ->check(settingValidator<zz::SortSection>(false))
        ->capture_default_str();
    app.add_flag("--ascending", ascending, "sort the keyword list in ascending order (default descending)");
    app.add_option("--min-range", settings.minRange,
                   "leave out keywords found in fewer target files than this (applied before --cutoff)")
        ->check(CLI::Range(std::int64_t {1}, std::numeric_limits<std::int64_t>::max()))
        ->capture_default_str();
    // Optional rather than a number with a default, because no floor and a floor of 0 differ: 0
    // drops keywords with a negative effect size. The lower end of the range is -max, since
    // numeric_limits<double>::min() is the smallest positive value.
    std::optional<double> minEffect;
    app.add_option("--min-effect", minEffect,
                   "leave out keywords whose effect size, in the measure's own units, is below this (applied "
                   "before --cutoff; off by default)")
        ->check(CLI::Range(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
    app.add_option("--stop-list", settings.stopListFilenames,
                   "plain-text files of words, one a line, that are never keywords (folded as the run folds)")
        ->expected(1, -1);
    app.add_option("--sample", settings.rarefySample,
                   "sample size in tokens of the rarefied measures; 0 for the token count of the shortest non-empty "
                   "target file, but at least 100")
        ->check(CLI::Range(std::int64_t {0}, std::numeric_limits<std::int64_t>::max()))
        ->capture_default_str();
    app.add_option("--out-dir", outDir, "folder of the logs")->capture_default_str();
    // Its presence switches runCli from an analysis to a search. An optional tells a missing
    // option from an empty word, which is refused further down.
    std::optional<std::string> kwic;
    int contextChars = zz::kDefaultContextChars;
    app.add_option("--kwic", kwic,
                   "instead of an analysis, print every occurrence of WORD in the target files, found as the "
                   "analysis counts it: path, line, left context, hit, right context, tab-separated")
        ->type_name("WORD");
    app.add_option("--context", contextChars, "characters of context on each side of a --kwic hit")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "no progress bar and no summary");
    app.add_option("--threads", threads,
                   "how many threads read and count files; 0 for one per core (the results are the same "
                   "whatever the number)")
        ->check(CLI::Range(0u, 256u))
        ->capture_default_str();
    app.add_flag("--timings", timings, "print the CPU time of each stage of the analysis on standard error");
    bool noManifest = false;
    app.add_flag("--no-manifest", noManifest,
                 "write no run manifest (logger_run.json); the input files are then not hashed, nor looked at for "
                 "scripts that the default definition cuts wrongly");
    std::optional<std::string> replay;
    app.add_option("--replay", replay,
                   "run the analysis a run manifest (logger_run.json) records again, with its settings and "
                   "files, writing the logs to --out-dir; names the input files that changed since")
        ->type_name("MANIFEST");

    // argv holds pointers into the strings of args, so args must not change once the loop has run;
    // the program name for an empty list is therefore added before it. CLI11 takes the first entry
    // as the program name and not as an argument.
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    if (args.empty())
        args.emplace_back("zizezir-cli");
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too; for these exit prints to out and
        // returns 0. Real parse errors carry codes of CLI11's own, which are folded into
        // CLI_USAGE_ERROR so that callers see one value.
        const int code = app.exit(e, out, err);
        return code == 0 ? CLI_OK : CLI_USAGE_ERROR;
    }

    // Filled only by a replay. In an ordinary run both keep their initial state, so the warnings
    // about changed inputs print nothing.
    std::vector<zz::InputChange> changedInputs;
    zz::InputsFound inputsFound;
    try {
        if (replay) {
            // The manifest holds every setting and file: only where and how to run may be given.
            for (const CLI::Option* option : app.get_options())
                if (option->count() > 0
                    && !std::set<std::string> {"--replay", "--out-dir", "--threads", "--quiet", "--timings",
                                               "--no-manifest"}
                            .contains(option->get_name()))
                    throw UsageError {"--replay: " + option->get_name()
                                      + " cannot be given with it; the settings come from the manifest"};
            zz::Result<zz::RunRecord> recorded = zz::readRunManifest(*replay);
            if (!recorded)
                throw UsageError {"--replay: " + recorded.error().description + "\n" + recorded.error().detail};
            // The inputs are located before the settings are copied and before the check for
            // changes, so both work on the record as the lookup left it. Copying the settings
            // first would miss any path the lookup adjusts.
            inputsFound = zz::locateRecordedInputs(*recorded, *replay);
            settings = recorded->settings;
            changedInputs = zz::inputsChangedSince(*recorded);
        } else {
            if (settings.tarFilenames.empty())
                throw UsageError {"--target is required"};
            // These conversions dereference without a test; the validators and the table defaults
            // guarantee a valid name. They belong to the ordinary run only, since a replay's
            // settings come whole from the manifest and the text variables then still hold
            // defaults.
            settings.tabIndex = *zz::settingFromShortName<zz::AnalysisMode>(mode);
            settings.keyness_measure = chosenSetting<zz::KeynessMeasure>(keyness, keynessLabelOption, keynessLabel);
            settings.threshold = chosenSetting<zz::KeynessThreshold>(threshold, thresholdLabelOption, thresholdLabel);
            settings.effect_measure = chosenSetting<zz::EffectMeasure>(effect, effectLabelOption, effectLabel);
            settings.sort_section = *zz::settingFromShortName<zz::SortSection>(sort);
            settings.basis = *zz::settingFromShortName<zz::KeynessBasis>(basis);
            settings.unit = *zz::settingFromShortName<zz::CountingUnit>(ngrams);
            settings.words = *zz::settingFromShortName<zz::WordMode>(words);
            settings.targetFormat = *zz::settingFromShortName<zz::CorpusFormat>(targetFormat);
            settings.referenceFormat = *zz::settingFromShortName<zz::CorpusFormat>(referenceFormat);
            settings.layers.layer = *zz::settingFromShortName<zz::TokenLayer>(layer);
            // The option and the setting run opposite ways: without --ascending the flag is false,
            // reverse_order becomes true and the list is descending.
            settings.reverse_order = !ascending;
            settings.minEffect = minEffect;
            warnAboutIdleOptions(app, settings.tabIndex, err);
        }

        // Catches a manifest that lists no target file; an ordinary run without targets has
        // already been refused above.
        if (settings.tarFilenames.empty())
            throw UsageError {"--target needs at least one file or folder"};
        // Frequency lists are collected as plain text files whatever --target-format says, since
        // that format describes running text. A replay keeps the recorded files as they are and
        // expands nothing.
        if (!replay)
            settings.tarFilenames
                = expandFolders(settings.tarFilenames, "--target", err,
                                settings.useTarCorpusList ? zz::CorpusFormat::Plain : settings.targetFormat);
        if (kwic) {
            // A concordance reads the target files only.
        } else if (settings.tabIndex == zz::AnalysisMode::KeywordList) {
            // Each mode insists only on the input it reads, and the check comes before expansion
            // so that the message names the missing option and not a folder.
            if (settings.keywordFilenames.empty())
                throw UsageError {"--keyword-list is required with " + modeOption(settings.tabIndex)};
            if (!replay)
                settings.keywordFilenames = expandFolders(settings.keywordFilenames, "--keyword-list", err);
        } else {
            if (settings.refFilenames.empty())
                throw UsageError {"--reference is required with " + modeOption(settings.tabIndex)};
            if (!replay)
                settings.refFilenames
                    = expandFolders(settings.refFilenames, "--reference", err,
                                    settings.useRefCorpusList ? zz::CorpusFormat::Plain : settings.referenceFormat);
        }
        // Must follow the expansion, because detection opens the first entry of a file list, which
        // until then could be a folder. A replay skips it and uses the recorded places.
        if (!replay)
            detectMissingLayers(app, settings, err);
        // With Unicode words the definition finds no tokens and is not checked.
        const bool byDefinition = settings.words == zz::WordMode::RegularExpression;
        // An empty definition gets its own message ahead of the general validation. In the two
        // checks after it the result counts only when words are found by the definition.
        if (byDefinition && settings.tokenDef.empty())
            throw UsageError {"--token-def: the token definition is empty"};
        if (auto problem = zz::Tokenizer::validate(settings.tokenDef); byDefinition && problem)
            throw UsageError {"--token-def: " + *problem};
        if (auto warning = zz::Tokenizer::whitespaceWarning(settings.tokenDef); byDefinition && warning)
            err << "warning: --token-def: " << *warning << "\n";
        if (!byDefinition && app.count("--token-def") > 0)
            err << "warning: --token-def has no effect with --words unicode\n";
        // Branches off after the layers and the token definition are settled, since the search
        // needs both, but before the output folder is created, so a search leaves no folder or
        // logs behind.
        if (kwic) {
            if (settings.useTarCorpusList)
                throw UsageError {"--kwic: frequency lists (--target-list) hold no running text to show in context"};
            if (kwic->empty())
                throw UsageError {"--kwic: the word is empty"};
            return runKwic(settings, *kwic, contextChars, threads, out, err);
        }

        std::error_code ec;
        const fs::path dir = toPath(outDir);
        // Creates missing parent folders as well. The error_code form turns a failure, such as a
        // file of that name in the way, into a usage error with the system's reason instead of an
        // exception.
        if (!fs::is_directory(dir, ec)) {
            fs::create_directories(dir, ec);
            if (ec)
                throw UsageError {"--out-dir: cannot create the folder " + outDir + ": " + ec.message()};
        }
        // Set for a replay too, where these replace the paths in the recorded settings, so that
        // its logs go to this call's --out-dir.
        settings.loggerKeywordsFile = pathText(dir / "logger_keywords.txt");
        settings.loggerFileKeywordsFile = pathText(dir / "logger_file_keywords.txt");
        settings.loggerStatsFile = pathText(dir / "logger_stats.txt");
        settings.loggerDispersionFile = pathText(dir / "logger_dispersion.txt");
        settings.loggerRarefiedFile = pathText(dir / "logger_rarefied.txt");
        settings.loggerNegativeKeywordsFile = pathText(dir / "logger_negative_keywords.txt");
        if (!noManifest)
            settings.loggerRunFile = pathText(dir / "logger_run.json");
    } catch (const UsageError& e) {
        // Everything caught here was thrown before the folder lock was taken and the analysis was
        // built, so existing logs are still as they were.
        err << e.message << "\n"
            << "Run with --help for more information.\n";
        return CLI_USAGE_ERROR;
    }

    for (const zz::InputChange& change : changedInputs)
        err << "warning: the " << change.role << " file " << change.path
            << (change.what == "unreadable" ? " cannot be read now" : " has changed since the recorded run") << "\n";
    if (replay && !quiet)
        out << "Replaying:        " << *replay << " ("
            << (changedInputs.empty() ? std::string("no input file has changed")
                                      : std::to_string(changedInputs.size())
                        + (changedInputs.size() == 1 ? " input file" : " input files") + " changed or unreadable")
            << ")\n";
    // Where the inputs were found matters even when quiet: a replay may read other files than the
    // recorded paths name.
    if (replay && (inputsFound.besideManifest > 0 || inputsFound.missing > 0))
        err << "Replay: " << zz::describeInputsFound(inputsFound) << "\n";
    else if (replay && !quiet)
        out << "Input files:      " << zz::describeInputsFound(inputsFound) << "\n";

    // Read from settings and not from the text of --mode, which holds only the default during a
    // replay.
    const bool keywordMode = settings.tabIndex == zz::AnalysisMode::KeywordList;
    const auto targets = static_cast<std::int64_t>(settings.tarFilenames.size());
    const auto references = keywordMode ? 0 : static_cast<std::int64_t>(settings.refFilenames.size());
    // isatty looks at the process's stderr, so its answer says something about err only if err is
    // std::cerr. A caller that passes another stream, such as a string stream, gets no bar and no
    // carriage returns in its text.
    const bool progress = !quiet && &err == &std::cerr && isatty(fileno(stderr));
    CliObserver observer(err, progress);

    // One run per log folder: a second run on it would empty and mix the first one's logs.
    zz::Result<zz::LogFolderLock> lock = zz::LogFolderLock::take(pathText(toPath(outDir)));
    if (!lock) {
        err << lock.error().description << "\n";
        return CLI_ANALYSIS_FAILED;
    }

    zz::Analysis analysis(settings);
    analysis.setThreads(threads);
    analysis.setProgram("zizezir-cli", ZIZEZIR_VERSION);
    zz::StageTimings stageTimings;
    // The collector is attached only when asked for. It is a local declared before the run and
    // read after it, so the pointer stays valid throughout.
    if (timings)
        analysis.setTimings(&stageTimings);
    const auto started = std::chrono::steady_clock::now();
    // The flag is cleared and the pointer stored before the handler is installed; afterwards the
    // handler is taken out before the pointer is cleared. The handler therefore finds a live
    // analysis whenever it fires during the run, and never one that has been destroyed.
    g_interrupted.store(false);
    g_interruptible.store(&analysis);
    auto previousHandler = std::signal(SIGINT, onInterrupt);
    analysis.run(observer);
    std::signal(SIGINT, previousHandler);
    g_interruptible.store(nullptr);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // The run may end with the bar still on screen; without this the first line printed next would
    // start behind it.
    observer.clear();
    if (timings)
        printTimings(err, stageTimings, threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads,
                     elapsed.count());

    // A failure goes before a stop: if the run reported an error, CLI_ANALYSIS_FAILED is returned
    // even when Ctrl+C was pressed as well.
    if (observer.error()) {
        err << *observer.error() << "\n";
        return CLI_ANALYSIS_FAILED;
    }
    if (!quiet) {
        std::error_code ec;
        // The folder is shown as an absolute path with dot segments resolved: "logs/../run" given
        // in /data appears as /data/run. If the current folder cannot be determined, the text is
        // shown as it was typed.
        const fs::path absolute = fs::absolute(toPath(outDir), ec);
        const std::string logFolder = ec ? outDir : pathText(absolute.lexically_normal());
        // Tells describeCorpus whether the types and tokens are word sequences or single words.
        const bool sequences = settings.unit != zz::CountingUnit::Words;
        out << "Target corpus:    "
            << zz::describeCorpus(static_cast<std::int64_t>(targets), observer.rankedTokens(),
                                  static_cast<std::int64_t>(analysis.targetTypes().size()), sequences)
            << "\n";
        if (keywordMode)
            out << "Keyword lists:    " << settings.keywordFilenames.size() << " files, "
                << analysis.keywordList().size() << " keywords\n";
        else
            out << "Reference corpus: "
                << zz::describeCorpus(static_cast<std::int64_t>(references), analysis.referenceTokens(),
                                      static_cast<std::int64_t>(analysis.referenceTypes().size()), sequences)
                << "\n";
        out << "Keywords found:   " << observer.keywords() << "\n";
        // Left out when the count is missing, so a run that ended before the negative keywords
        // does not claim to have found 0.
        if (!keywordMode && observer.negativeKeywords())
            out << "Negative keywords: " << *observer.negativeKeywords() << "\n";
        if (observer.selection())
            out << "Keyword choice:   " << zz::describeSelection(*observer.selection(), keywordMode) << "\n";
        out << "Logs written to:  " << logFolder << "\n"
            << "Time:             " << formatSeconds(elapsed.count()) << "\n";
    }
    // Comes after the summary, so a stopped run still shows the figures it reached. The notice
    // goes to err and ignores --quiet, since the logs then cover only part of the corpus.
    if (g_interrupted.load()) {
        err << "Stopped: the logs hold the results of the files read before the stop.\n";
        return CLI_INTERRUPTED;
    }
    return CLI_OK;
}
