// A folder of names that are hard to filter and to order, laid out on disk for the tests of the
// engine, the batch tool and the window: all three must take exactly the files of
// CORPUS_FOLDER_ORDER from it, in that order. POSIX only (links and a named pipe). Test thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zz::test {

enum class EntryKind {
    File,
    LinkToFile, // to linkTarget, relative to the folder
    LinkToFolder, // to the outside folder given to layOutCorpusFolder
    BrokenLink,
    Pipe,
};

struct FolderEntry
{
    const char* path; // relative to the folder
    EntryKind kind;
    const char* linkTarget = "";
};

// Files first where a folder holds them; every parent folder is made on the way.
inline const std::vector<FolderEntry> CORPUS_FOLDER = {
    {"10 Acts.txt", EntryKind::File},
    {"9 Mark.txt", EntryKind::File},
    {"file10.txt", EntryKind::File},
    {"File3.txt", EntryKind::File},
    {"file2.txt", EntryKind::File},
    {"file02.txt", EntryKind::File}, // the same key as file2.txt
    {"n123456789012345678901234567890.txt", EntryKind::File},
    {"n99999999999999999999999999999.txt", EntryKind::File},
    {"a.txt", EntryKind::File},
    {"A.txt", EntryKind::File}, // the same key as a.txt
    {"émile.txt", EntryKind::File},
    {"Émile.txt", EntryKind::File}, // the same key as émile.txt
    {"ähnlich.txt", EntryKind::File},
    {"zebra.txt", EntryKind::File},
    {"upper.TXT", EntryKind::File},
    {"mixed.Txt", EntryKind::File}, // refused: the rule takes ".txt" and ".TXT" only
    {".txt", EntryKind::File}, // refused: a leading dot starts no extension
    {"notes.md", EntryKind::File},
    {".hidden.txt", EntryKind::File},
    {".hiddendir/h.txt", EntryKind::File},
    {"sub/deeper/d.TXT", EntryKind::File},
    {"sub/c.txt", EntryKind::File},
    {"dir.txt/e.txt", EntryKind::File}, // the folder dir.txt is not a file
    {"linked.txt", EntryKind::LinkToFile, "zebra.txt"},
    {"linkdir.txt", EntryKind::LinkToFolder},
    {"broken.txt", EntryKind::BrokenLink},
    {"pipe.txt", EntryKind::Pipe}, // reading it would block
};

// The corpus files of CORPUS_FOLDER, relative to the folder, in natural order: numbers by value,
// letter case ignored, equal keys in code point order.
inline const std::vector<std::string> CORPUS_FOLDER_ORDER = {
    "9 Mark.txt",
    "10 Acts.txt",
    ".hidden.txt",
    ".hiddendir/h.txt",
    "A.txt",
    "a.txt",
    "dir.txt/e.txt",
    "file02.txt",
    "file2.txt",
    "File3.txt",
    "file10.txt",
    "linked.txt",
    "n99999999999999999999999999999.txt",
    "n123456789012345678901234567890.txt",
    "sub/c.txt",
    "sub/deeper/d.TXT",
    "upper.TXT",
    "zebra.txt",
    "ähnlich.txt",
    "Émile.txt",
    "émile.txt",
};

// Lays CORPUS_FOLDER out in root, an existing empty folder. The link to a folder leads to outside,
// which gets a corpus file of its own that no walk of root may reach. Files hold two words, enough
// for an analysis. Throws std::runtime_error when the file system refuses.
inline void layOutCorpusFolder(const std::string& root, const std::string& outside)
{
    namespace fs = std::filesystem;
    std::ofstream(outside + "/outside.txt") << "alpha beta\n";
    for (const FolderEntry& entry : CORPUS_FOLDER) {
        const fs::path path = fs::path(root) / entry.path;
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
            case EntryKind::File:
                std::ofstream(path) << "alpha beta\n";
                break;
            case EntryKind::LinkToFile:
                fs::create_symlink(entry.linkTarget, path);
                break;
            case EntryKind::LinkToFolder:
                fs::create_directory_symlink(outside, path);
                break;
            case EntryKind::BrokenLink:
                fs::create_symlink("no-such-file.txt", path);
                break;
            case EntryKind::Pipe:
                if (mkfifo(path.c_str(), 0600) != 0)
                    throw std::runtime_error("cannot make the pipe " + path.string());
                break;
        }
        if (!fs::exists(fs::symlink_status(path)))
            throw std::runtime_error("cannot lay out " + path.string());
    }
}

// The full paths of names in root, as the walks give them.
inline std::vector<std::string> inFolder(const std::string& root, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(root + "/" + name);
    return paths;
}

} // namespace zz::test
