#include "corpus/CorpusFiles.h"

#include "documents/DocumentText.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unordered_map>
#include <unordered_set>

namespace zz {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Simple (one-to-one) lower-case mapping per code point is enough for ordering names; a
// malformed byte is kept as it is.
std::string lowerPiece(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        c = u_tolower(c);
        std::uint8_t buf[U8_MAX_LENGTH];
        std::int32_t n = 0;
        // A lower-cased code point is always encodable, so U8_APPEND_UNSAFE cannot overrun.
        U8_APPEND_UNSAFE(buf, n, c);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return out;
}

// Numeric comparison of two digit runs of any length: leading zeros do not count.
int compareNumbers(std::string_view a, std::string_view b)
{
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Lowered: both texts are lower-cased already.
template <bool Lowered>
int compareText(std::string_view a, std::string_view b)
{
    // std::string compares bytes as unsigned values, which for UTF-8 is code point order.
    const int c = Lowered ? a.compare(b) : lowerPiece(a).compare(lowerPiece(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The next piece of text: a digit run when it starts with a digit, otherwise the text up to
// the next digit (possibly empty at the start and the end).
std::string_view takeText(std::string_view& s)
{
    std::size_t n = 0;
    while (n < s.size() && !isDigit(s[n]))
        ++n;
    std::string_view piece = s.substr(0, n);
    s.remove_prefix(n);
    return piece;
}

std::string_view takeNumber(std::string_view& s)
{
    std::size_t n = 0;
    while (n < s.size() && isDigit(s[n]))
        ++n;
    std::string_view piece = s.substr(0, n);
    s.remove_prefix(n);
    return piece;
}

template <bool Lowered>
int compareKeys(std::string_view a, std::string_view b)
{
    // Keys alternate text, number, text, ..., beginning and ending with a text piece.
    while (true) {
        if (int c = compareText<Lowered>(takeText(a), takeText(b)); c != 0)
            return c;
        const bool aEnds = a.empty();
        const bool bEnds = b.empty();
        if (aEnds || bEnds)
            return aEnds == bEnds ? 0 : (aEnds ? -1 : 1);
        if (int c = compareNumbers(takeNumber(a), takeNumber(b)); c != 0)
            return c;
    }
}

// Equal keys fall back to the texts themselves; byte order of UTF-8 is code point order.
int compareWhole(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

int naturalCompare(std::string_view a, std::string_view b)
{
    const int c = compareKeys<false>(a, b);
    return c != 0 ? c : compareWhole(a, b);
}

std::vector<std::size_t> naturalOrder(const std::vector<std::string>& texts)
{
    // No character lower-cases to an ASCII digit or from one, so the pieces of the lowered text are
    // those of the text.
    std::vector<std::string> lowered;
    lowered.reserve(texts.size());
    for (const std::string& text : texts)
        lowered.push_back(lowerPiece(text));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t {0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const int c = compareKeys<true>(lowered[x], lowered[y]);
        return (c != 0 ? c : compareWhole(texts[x], texts[y])) < 0;
    });
    return order;
}

void naturalSort(std::vector<std::string>& texts)
{
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : naturalOrder(texts))
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

std::string_view baseName(std::string_view path)
{
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return path.substr(start);
}

std::vector<std::string> distinguishingNames(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    names.reserve(paths.size());
    // Counted first, so that only the names shared by several files (few, as a rule) get a group:
    // a list of a hundred thousand files costs no allocation per file.
    std::unordered_map<std::string_view, std::size_t> nameCount;
    nameCount.reserve(paths.size());
    for (const std::string& path : paths) {
        names.emplace_back(baseName(path));
        ++nameCount[baseName(path)];
    }
    std::unordered_map<std::string_view, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (nameCount[baseName(paths[i])] > 1)
            byName[baseName(paths[i])].push_back(i);
    }
    // The folder's end of k components, with its separator: "de/" for k = 1 of "/x/de/index.txt";
    // the whole folder once k reaches its start.
    const auto folderEnd = [](std::string_view path, std::size_t k) {
        std::size_t end = path.size() - baseName(path).size();
        std::size_t start = end;
        for (std::size_t taken = 0; taken < k && start > 0; ++taken) {
            --start; // the separator before the part taken last
            while (start > 0 && !isSeparator(path[start - 1]))
                --start;
        }
        return path.substr(start, end - start);
    };
    // Each round takes one more folder in; a file whose end no other file of its group shares (or
    // whose whole folder is taken) is told apart by it. Counting the ends keeps a round linear.
    for (const auto& [name, group] : byName) {
        if (group.size() < 2)
            continue;
        std::vector<std::size_t> open = group;
        // A path named twice shares its ends with itself only.
        std::unordered_map<std::string_view, std::size_t> copies, count;
        for (const std::size_t j : group)
            ++copies[paths[j]];
        for (std::size_t k = 1; !open.empty(); ++k) {
            count.clear();
            for (const std::size_t j : group)
                ++count[folderEnd(paths[j], k)];
            std::vector<std::size_t> still;
            for (const std::size_t i : open) {
                const std::string_view end = folderEnd(paths[i], k);
                const bool whole = end.size() == paths[i].size() - name.size();
                if (count[end] == copies[paths[i]] || whole) {
                    names[i] += " \u2014 ";
                    names[i] += end;
                } else {
                    still.push_back(i);
                }
            }
            open = std::move(still);
        }
    }
    return names;
}

std::string_view extensionOf(std::string_view path)
{
    const std::string_view name = baseName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

std::span<const std::string_view> corpusFileExtensions(CorpusFormat format)
{
    static constexpr std::array<std::string_view, 8> XML
        = {".xml", ".html", ".htm", ".xhtml", ".XML", ".HTML", ".HTM", ".XHTML"};
    static constexpr std::array<std::string_view, 4> VERTICAL = {".vrt", ".vert", ".VRT", ".VERT"};
    static constexpr std::array<std::string_view, 2> CONLLU = {".conllu", ".CONLLU"};
    static constexpr std::array<std::string_view, 10> DOCUMENTS
        = {".txt", ".docx", ".odt", ".epub", ".pdf", ".TXT", ".DOCX", ".ODT", ".EPUB", ".PDF"};
    switch (format) {
        case CorpusFormat::Xml:
            return XML;
        case CorpusFormat::Vertical:
            return VERTICAL;
        case CorpusFormat::Conllu:
            return CONLLU;
        case CorpusFormat::Documents:
            return DOCUMENTS;
        case CorpusFormat::Plain:
        case CorpusFormat::Tagged:
            break;
    }
    return CORPUS_FILE_EXTENSIONS;
}

std::string describeCorpusFileExtensions(CorpusFormat format)
{
    const std::span<const std::string_view> extensions = corpusFileExtensions(format);
    std::string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0)
            text += i + 1 == extensions.size() ? " or " : ", ";
        text += extensions[i];
    }
    return text;
}

bool isCorpusFileName(std::string_view path, CorpusFormat format)
{
    const std::string_view extension = extensionOf(path);
    // Documents come from many programs that spell an extension as they like: any case is taken,
    // as the document readers take it.
    if (format == CorpusFormat::Documents)
        return !extension.empty() && documentKind(std::string(extension)).has_value();
    const std::span<const std::string_view> extensions = corpusFileExtensions(format);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
#else
    // The native bytes as they are: the generic form could tidy separators, and the text must name
    // the file exactly as the walk found it.
    return path.native();
#endif
}

Result<std::vector<std::string>> filesBelow(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::vector<fs::path> pending {pathFromUtf8(folder)};
    bool top = true;
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // The entry's own type says whether it is a folder (a link to one is not); the type it
            // leads to says whether it is a file (a link to one is).
            std::error_code typeError;
            if (it->symlink_status(typeError).type() == fs::file_type::directory)
                pending.push_back(it->path());
            else if (it->is_regular_file(typeError))
                files.push_back(utf8FromPath(it->path()));
        }
        if (ec && top)
            return Error {ErrorCode::ReadFailed, "cannot list the folder " + folder, ec.message()};
        top = false;
    }
    return files;
}

Result<std::vector<std::string>> corpusFilesBelow(const std::string& folder, CorpusFormat format)
{
    Result<std::vector<std::string>> files = filesBelow(folder);
    if (!files)
        return files;
    std::erase_if(*files, [format](const std::string& path) { return !isCorpusFileName(path, format); });
    naturalSort(*files);
    return files;
}

std::vector<std::string> removeDuplicatePaths(std::vector<std::string>& paths)
{
    // Views into paths stay valid: nothing moves until every path has been looked at.
    std::unordered_set<std::string_view> seen;
    std::unordered_set<std::string_view> reported;
    std::vector<bool> keep(paths.size());
    std::vector<std::string> named;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        keep[i] = seen.insert(paths[i]).second;
        if (!keep[i] && reported.insert(paths[i]).second)
            named.push_back(paths[i]);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!keep[i])
            continue;
        if (kept != i)
            paths[kept] = std::move(paths[i]);
        ++kept;
    }
    paths.resize(kept);
    return named;
}

} // namespace zz
