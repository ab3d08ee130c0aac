// The run manifest, logger_run.json: what produced the logs beside it. The program and its version,
// when the run started and ended, how it ended, every setting by its label, every input file with
// its path, size, modification time, SHA-256 and decoding, and the totals. Written at the end of
// every run, also a stopped or failed one, atomically (a temporary file renamed over the old one),
// so a reader never meets half a manifest. Pure functions; safe on any thread.
#pragma once

#include "common/Error.h"
#include "manifest/FileFacts.h"
#include "settings/AnalysisSettings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

struct ManifestInput
{
    std::string role; // "target", "reference", "keyword list" or "stop list"
    std::string path; // as the run was given it
    std::string absolutePath; // as the run resolved it; empty in manifests from before it was recorded
    FileFacts facts;
    std::string modified; // as recorded, when read back from a manifest
};

// A file the run left out (skipUnreadable) and the description of its failure.
struct LeftOutFile
{
    std::string path;
    std::string reason;
    friend bool operator==(const LeftOutFile&, const LeftOutFile&) = default;
};

struct RunRecord
{
    std::string program;
    std::string version;
    std::chrono::system_clock::time_point started, ended;
    std::string outcome; // "finished", "stopped" or "failed"
    std::string message; // the failure's message
    // The folder of the run's logs, absolute; empty in manifests from before it was recorded. (The
    // manifest also records the folder the run was started in, for the reader; nothing reads it back.)
    std::string resultsFolder;
    AnalysisSettings settings;
    std::vector<ManifestInput> inputs;
    std::int64_t targetTokens = 0, targetTypes = 0, referenceTokens = 0, referenceTypes = 0, keywords = 0;
    // Files left out of the run, which settings no longer names; recorded only when there are any.
    std::vector<LeftOutFile> leftOut;
};

// The manifest's "inputs" array as JSON text, the longest part of the manifest: made apart, so that
// a run can make it on another thread once its files are read, while its own thread ranks them.
std::string manifestInputsText(const std::vector<ManifestInput>& inputs);

// The manifest as JSON text (two-space indentation, keys in a fixed order). inputsText, when given,
// is manifestInputsText(record.inputs), made beforehand. The working folder is the current folder;
// resultsFolder, the absolute folder the manifest goes to, is recorded when given.
std::string runManifestText(const RunRecord& record, const std::string* inputsText = nullptr,
                            const std::string& resultsFolder = {});

// Writes runManifestText(record) to path through a temporary file beside it, renamed over path.
// Fails with WriteFailed, "Unable to write log file: " + path, and the system's reason.
Status writeRunManifest(const std::string& path, const RunRecord& record, const std::string* inputsText = nullptr);

// The inputs whose decoded text holds NUL characters, for the warnings of the front ends.
std::vector<std::string> filesHoldingNul(const RunRecord& record);

// The warnings that a corpus's text is in a script the default token definition cuts wrongly
// (see needsUnicodeWords): one for the first such file of each corpus of running text, when the run
// finds its words with the default definition.
std::vector<std::string> unicodeWordsWarnings(const RunRecord& record);

// Reads a manifest written by writeRunManifest back: the program, version, outcome and message, the
// settings (by their labels) with the file lists put back from the inputs' roles in their recorded
// order, the inputs with their facts as recorded, and the totals; the times are not read back. Fails
// with ReadFailed when the file cannot be read and InvalidResults, naming what is wrong, when it is
// not such a manifest.
Result<RunRecord> readRunManifest(const std::string& path);

// How locateRecordedInputs found a record's inputs.
struct InputsFound
{
    std::size_t atRecordedPath = 0; // the absolute path recorded (or, in an old manifest, the path as typed)
    std::size_t besideManifest = 0; // relative to the manifest's folder
    std::size_t missing = 0;
    std::string manifestFolder; // absolute
};

// Points the inputs of a record read from manifestPath, and its settings' file lists, at the files
// as they are found now, so that a manifest travels with its results: each input at its recorded
// absolute path, or else at the same place relative to the manifest's folder as it had to the run's
// results folder (the results moved together with the corpus beside them). A manifest from before
// absolute paths were recorded keeps the paths as typed, found from the current folder, or else
// from the manifest's folder. An input found nowhere keeps its recorded path, which reading it then
// names. Reads only the file system's metadata.
InputsFound locateRecordedInputs(RunRecord& record, const std::string& manifestPath);
// What locateRecordedInputs did, in a sentence for the front ends: "the input files are at their
// recorded paths", or which were found relative to the manifest's folder and which nowhere.
std::string describeInputsFound(const InputsFound& found);

// An input of a recorded run that is not what it was: its bytes differ, or it cannot be read now.
struct InputChange
{
    std::string role;
    std::string path;
    std::string what; // "changed" or "unreadable"
};

// The inputs of recorded that are not as they were, in recorded's order; inputs the run did not read
// are passed over. A file whose size differs has changed; one of the same size whose modification
// time differs is read and hashed again, so a file only touched does not count as changed.
std::vector<InputChange> inputsChangedSince(const RunRecord& recorded);

} // namespace zz
