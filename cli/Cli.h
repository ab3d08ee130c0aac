// The batch tool zizezir-cli: one analysis from command-line arguments, its logs in a folder, a
// summary on standard output. Runs on the calling thread.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses of runCli.
inline constexpr int CLI_OK = 0;
inline constexpr int CLI_ANALYSIS_FAILED = 1; // the run's error message went to err
inline constexpr int CLI_USAGE_ERROR = 2;
inline constexpr int CLI_INTERRUPTED = 130; // stopped by Ctrl+C; the logs hold what was done

// Runs the tool with args as the process received them (args[0] is the program name). The summary
// and --help go to out; usage errors, the analysis's error message and the progress bar (only
// when err is the standard error stream and that is a terminal) go to err.
int runCli(std::vector<std::string> args, std::ostream& out, std::ostream& err);
