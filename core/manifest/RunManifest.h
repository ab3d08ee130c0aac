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
    std::string path;
    FileFacts facts;
};

struct RunRecord
{
    std::string program;
    std::string version;
    std::chrono::system_clock::time_point started, ended;
    std::string outcome; // "finished", "stopped" or "failed"
    std::string message; // the failure's message
    AnalysisSettings settings;
    std::vector<ManifestInput> inputs;
    std::int64_t targetTokens = 0, targetTypes = 0, referenceTokens = 0, referenceTypes = 0, keywords = 0;
};

// The manifest as JSON text (two-space indentation, keys in a fixed order).
std::string runManifestText(const RunRecord& record);

// Writes runManifestText(record) to path through a temporary file beside it, renamed over path.
// Fails with WriteFailed, "Unable to write log file: " + path, and the system's reason.
Status writeRunManifest(const std::string& path, const RunRecord& record);

// The inputs whose decoded text holds NUL characters, for the warnings of the front ends.
std::vector<std::string> filesHoldingNul(const RunRecord& record);

} // namespace zz
