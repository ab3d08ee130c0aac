#include "documents/DocumentText.h"

#include "text/TextDecoding.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace zz {

std::optional<DocumentKind> documentKind(const std::string& path)
{
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.')
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "txt")
        return DocumentKind::Text;
    if (ext == "docx")
        return DocumentKind::Docx;
    if (ext == "odt")
        return DocumentKind::Odt;
    if (ext == "epub")
        return DocumentKind::Epub;
    if (ext == "pdf")
        return DocumentKind::Pdf;
    return std::nullopt;
}

const char* documentKindName(DocumentKind kind)
{
    switch (kind) {
        case DocumentKind::Text:
            return "Text";
        case DocumentKind::Docx:
            return "DOCX";
        case DocumentKind::Odt:
            return "ODT";
        case DocumentKind::Epub:
            return "EPUB";
        case DocumentKind::Pdf:
            return "PDF";
    }
    return "";
}

Result<std::string> documentText(std::string_view bytes, DocumentKind kind, const std::string& path,
                                 const DocumentLimits& limits)
{
    switch (kind) {
        case DocumentKind::Text:
            return decodeOwnedText(std::string(bytes), path);
        case DocumentKind::Docx:
            return docxText(bytes, path, limits);
        case DocumentKind::Odt:
            return odtText(bytes, path, limits);
        case DocumentKind::Epub:
            return epubText(bytes, path, limits);
        case DocumentKind::Pdf:
            return pdfText(bytes, path);
    }
    return Error {ErrorCode::InvalidSetting, "Not a document: " + path, {}};
}

Result<std::string> readDocumentText(const std::string& path, FileFacts* facts, Sha256Batch* hashes)
{
    const std::optional<DocumentKind> kind = documentKind(path);
    if (!kind)
        return Error {ErrorCode::InvalidSetting, "Not a document: " + path,
                      "Documents are read from .txt, .docx, .odt, .epub and .pdf files."};
    Result<std::string> bytes = readFileBytes(path, {}, facts ? &facts->modified : nullptr);
    if (!bytes)
        return std::move(bytes).error();
    if (facts)
        noteReadBytes(*facts, hashes, *bytes);
    if (*kind == DocumentKind::Text) {
        // As a plain text file: the same decodings, and the one that fitted named.
        const char* decoding = nullptr;
        Result<std::string> text = decodeOwnedText(std::move(*bytes), path, &decoding);
        if (text && facts)
            noteDecodedText(*facts, *text, decoding);
        return text;
    }
    Result<std::string> text = documentText(*bytes, *kind, path);
    if (text && facts) {
        noteDecodedText(*facts, *text, documentKindName(*kind));
        std::int64_t chars = 0;
        for (const char c : *text)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        facts->extractedChars = chars;
    }
    return text;
}

} // namespace zz
