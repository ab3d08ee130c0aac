// The text of documents as they come: word-processor files (.docx, .odt), e-books (.epub), PDFs
// and plain text, each read by its extension into the plain running text that is then counted and
// shown as a plain text file is. Containers are zip archives read in memory within stated bounds:
// no entry is ever written to disk and nothing outside the archive is read. Pure functions; safe
// on any thread.
#pragma once

#include "common/Error.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

enum class DocumentKind { Text, Docx, Odt, Epub, Pdf };

// The kind of document path holds, by its extension in any case (.txt, .docx, .odt, .epub, .pdf);
// nullopt for any other.
std::optional<DocumentKind> documentKind(const std::string& path);

// The kind's name in the run manifest's decoding of a file: "Text", "DOCX", "ODT", "EPUB", "PDF".
const char* documentKindName(DocumentKind kind);

// What a container may hold before it is refused as hostile or damaged.
struct DocumentLimits
{
    std::uint64_t maxInflatedBytes = std::uint64_t(1) << 30; // all entries read, inflated
    std::uint64_t maxInflationRatio = 100; // inflated bytes read per byte of the file
    std::size_t maxEntries = 10000;
};

// The text of a document already in memory (bytes as in its file), paragraphs as line breaks, in
// UTF-8. path only names the file in messages. Fails with DecodeFailed and a message that names
// path and the reason (damaged, encrypted, too large, no text).
Result<std::string> documentText(std::string_view bytes, DocumentKind kind, const std::string& path,
                                 const DocumentLimits& limits = {});

// The kind's own readers, as documentText calls them.
Result<std::string> docxText(std::string_view bytes, const std::string& path, const DocumentLimits& limits);
Result<std::string> odtText(std::string_view bytes, const std::string& path, const DocumentLimits& limits);
Result<std::string> epubText(std::string_view bytes, const std::string& path, const DocumentLimits& limits);
Result<std::string> pdfText(std::string_view bytes, const std::string& path);

// Reads the document at path and returns its text. facts and hashes, when given, learn the file's
// size, modification time and SHA-256 (of the document's own bytes) as tallyCorpusFile's do, and
// its decoding: that of a .txt file as a plain text file's, else the kind's name (with the number
// of characters extracted in extractedChars). Fails with the errors of readFileBytes, those of
// documentText, and InvalidSetting for a file of no document kind.
Result<std::string> readDocumentText(const std::string& path, FileFacts* facts = nullptr,
                                     Sha256Batch* hashes = nullptr);

} // namespace zz
