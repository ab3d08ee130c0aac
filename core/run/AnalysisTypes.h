// The result rows a run reports: a target file's reference, a keyword, a file's keywords and a
// file's ranking measures. Plain values, copied to whichever thread receives them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zz {

// A target file: its base name (the last path component) and its path exactly as given.
struct FileRef
{
    std::string baseName;
    std::string path;

    friend bool operator==(const FileRef&, const FileRef&) = default;
};

// The base name is the text after the last separator: "/" everywhere, "\" as well on Windows.
FileRef makeFileRef(const std::string& path);

// Keyness and effect are doubles in reference-corpus mode; in keyword-list mode both repeat the
// integer frequency, and the logs and tables show them as integers.
using KeywordValue = std::variant<std::int64_t, double>;

struct KeywordRow
{
    std::string keyword;
    std::int64_t freq = 0; // count in the target corpus
    KeywordValue keyness;
    KeywordValue effect;

    friend bool operator==(const KeywordRow&, const KeywordRow&) = default;
};

struct FileKeywordsRow
{
    FileRef file;
    std::vector<std::string> keywords; // in the order of the keyword list

    friend bool operator==(const FileKeywordsRow&, const FileKeywordsRow&) = default;
};

struct FileRankRow
{
    FileRef file;
    std::int64_t keyTypes = 0;
    std::int64_t keyTokens = 0;
    double normKeyTypes = 0; // unrounded
    double normKeyTokens = 0;
    std::int64_t allTypes = 0;
    std::int64_t allTokens = 0;

    friend bool operator==(const FileRankRow&, const FileRankRow&) = default;
};

} // namespace zz
