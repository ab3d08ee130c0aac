#include "documents/DocumentText.h"

#include <climits>
#include <memory>
#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

namespace zz {

namespace {

// Poppler writes its complaints about a damaged file to standard error; the failure we report is
// enough, and the batch tool's output must stay its own.
void ignorePopplerMessage(const std::string&, void*) { }

// Poppler keeps process-wide state (its parameters, font and error hooks) that is not plainly safe
// to share between threads: one PDF is read at a time.
std::mutex& popplerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The typographic ligatures U+FB00..U+FB06 (ff, fi, fl, ffi, ffl, long s t, st) as their letters,
// as NFKC would make them; nothing else is normalised, so the text stays as the PDF gives it.
void expandLigatures(std::string& text)
{
    static constexpr const char* kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    // U+FB00..U+FB06 are EF AC 80..86 in UTF-8.
    std::size_t at = text.find("\xEF\xAC");
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find("\xEF\xAC", at + 1)) {
        if (at + 2 >= text.size())
            break;
        const unsigned char last = static_cast<unsigned char>(text[at + 2]);
        if (last < 0x80 || last > 0x86)
            continue;
        out.append(text, from, at - from);
        out += kLetters[last - 0x80];
        from = at + 3;
        at += 2;
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

bool onlySpace(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

Result<std::string> pdfText(std::string_view bytes, const std::string& path)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return Error {ErrorCode::DecodeFailed, "PDF too large to read (over 2 GiB): " + path, {}};
    std::lock_guard lock(popplerMutex());
    poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document)
        return Error {ErrorCode::DecodeFailed, "Damaged document (not a readable PDF): " + path, {}};
    if (document->is_locked())
        return Error {ErrorCode::DecodeFailed, "Encrypted document: " + path,
                      "The PDF needs a password to be opened; save an unprotected copy to count it."};
    std::string text;
    bool anyText = false;
    const int pages = document->pages();
    for (int p = 0; p < pages; ++p) {
        std::unique_ptr<poppler::page> page(document->create_page(p));
        if (!page)
            continue;
        // Poppler's own reading order: lines joined as they are read, columns one after the other.
        // The physical layout pads lines with spaces to keep their places and runs across columns;
        // the raw order is whatever order the producer wrote the strings in.
        const poppler::byte_array utf8
            = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        std::string_view pageText(utf8.data(), utf8.size());
        // A page ends with one line break, not with the form feed a page break is elsewhere.
        while (!pageText.empty()
               && (pageText.back() == '\f' || pageText.back() == '\n' || pageText.back() == '\r'
                   || pageText.back() == ' '))
            pageText.remove_suffix(1);
        if (!onlySpace(pageText))
            anyText = true;
        text.append(pageText);
        text += '\n';
    }
    if (!anyText)
        return Error {ErrorCode::DecodeFailed, "No text in this PDF (a scanned image?): " + path,
                      "Its pages hold no text, only pictures; a scan must be recognised (OCR) first."};
    expandLigatures(text);
    return text;
}

} // namespace zz
