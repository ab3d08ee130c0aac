// Which files a corpus holds and in which order: the natural order of names and paths, base names
// and extensions, the corpus-file rule, folder expansion and duplicate removal. The window and the
// batch tool both call these, so both see the same files in the same order. Any thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// ---- Natural order (pure functions) ----
//
// Two texts compare by their natural keys: runs of ASCII digits by numeric value (at any length;
// leading zeros do not count), the text between them by its lower-case form, code point by code
// point; a key that runs out first sorts first. Texts with equal keys (they differ only in letter
// case or in leading zeros) compare by their plain code point order, so the order is total and a
// sort gives the same result whatever order its input came in. Bytes that are not valid UTF-8 are
// compared as they are.

// Negative when a sorts before b, positive when after, zero only when the texts are identical.
int naturalCompare(std::string_view a, std::string_view b);

// The positions of texts in natural order: texts[order[0]] sorts first. Each text is lower-cased
// once, not at every comparison.
std::vector<std::size_t> naturalOrder(const std::vector<std::string>& texts);

// Sorts texts into natural order.
void naturalSort(std::vector<std::string>& texts);

// ---- Names and extensions (pure functions) ----

// The last component of a path: what follows its last "/" (on Windows, its last "/" or "\"), or
// the whole path when it has none. Empty when the path ends in a separator.
std::string_view baseName(std::string_view path);

// The names files are listed by, one per path in the same order: the base name, and where other
// paths of the list share it, " — " and the shortest end of its folder that none of them shares,
// ending in "/" ("index.txt — de/", "index.txt — en/"); the whole folder when no shorter end
// tells it apart. Paths named twice get the same name.
std::vector<std::string> distinguishingNames(const std::vector<std::string>& paths);

// The extension of the path's last component: from its last dot to its end, dot included, when
// that dot is neither the component's first nor its last character; otherwise empty. So ".txt"
// has no extension and "notes.txt" has ".txt".
std::string_view extensionOf(std::string_view path);

// The extensions a plain-text corpus file carries: ".txt" in lower and in upper case. Mixed forms
// such as ".Txt" are refused.
inline constexpr std::array<std::string_view, 2> CORPUS_FILE_EXTENSIONS = {".txt", ".TXT"};

// The extensions a corpus file of format carries, each in lower and in upper case exactly (mixed
// forms are refused): plain and tagged text ".txt"; XML / HTML ".xml", ".html", ".htm", ".xhtml";
// vertical ".vrt", ".vert"; CoNLL-U ".conllu"; documents ".txt", ".docx", ".odt", ".epub", ".pdf".
// Lower-case forms first, in that order.
std::span<const std::string_view> corpusFileExtensions(CorpusFormat format);

// The extensions of format for a message: ".txt or .TXT", ".vrt, .vert, .VRT or .VERT".
std::string describeCorpusFileExtensions(CorpusFormat format);

// True when the path's extension is exactly one of the format's (plain text when not given); for
// documents, one of theirs in any case (".Pdf" too). Looks
// at the name alone: whether the path exists, or is a file, is not examined. The rule for every way
// files enter a corpus: the window's file lists, its folder dialog and the batch tool's folders.
bool isCorpusFileName(std::string_view path, CorpusFormat format = CorpusFormat::Plain);

// ---- Folders (read the file system; any thread) ----

// A path from UTF-8 text, and the UTF-8 text of a path ("/" as separator on every system).
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// The full path (folder joined with the name) of every regular file below folder at any depth,
// links to files included, hidden files included, in no particular order. Links to folders are
// neither listed nor followed; sockets, pipes, devices and broken links are left out (reading a
// pipe would block). A sub-folder that cannot be read is skipped silently. Fails with ReadFailed
// only when folder itself cannot be listed (missing, no folder, no permission, or an error while
// reading it).
Result<std::vector<std::string>> filesBelow(const std::string& folder);

// The corpus files of format below folder: the files of filesBelow whose names isCorpusFileName
// accepts for it, in natural order. Fails as filesBelow does.
Result<std::vector<std::string>> corpusFilesBelow(const std::string& folder, CorpusFormat format = CorpusFormat::Plain);

// ---- Duplicates (pure function) ----

// Removes every repeated path (exact text equality), keeping the first mention in place. Returns
// the paths that were named more than once, each once, in the order of their second mention.
std::vector<std::string> removeDuplicatePaths(std::vector<std::string>& paths);

} // namespace zz
