// The window's side of the corpus-file rules in core/corpus/CorpusFiles.h: natural order, base
// names, extensions, the corpus-file rule and the folder walk, taking and giving QString (converted
// to and from UTF-8). The rules themselves live in the engine, so the window and the batch tool
// agree. GUI thread (the functions hold no state).
#pragma once

#include "formats/AnnotatedTokens.h"

#include <QString>
#include <QStringList>

class FileIO
{
public:
    // Three-way natural comparison as the engine defines it (digit runs by numeric value, other text
    // by its lower-case form, equal keys by code point order): zero only for identical texts.
    static int naturalCompare(const QString& a, const QString& b);

    // A copy of texts in natural order.
    static QStringList natural_sort(const QStringList& texts);

    // The last component of a path.
    static QString baseName(const QString& path);

    // True when the name is that of a corpus file of format: for plain text, its extension is
    // ".txt" or ".TXT" exactly (zz::corpusFileExtensions gives every format's).
    static bool isCorpusFileName(const QString& path, zz::CorpusFormat format = zz::CorpusFormat::Plain);

    // The extensions isCorpusFileName accepts for format: ".txt" and ".TXT" for plain text.
    static QStringList corpusFileExtensions(zz::CorpusFormat format = zz::CorpusFormat::Plain);

    // The full path of every file below folder, at any depth, that is a file or a link to a file;
    // hidden files included. Links to folders are neither listed nor followed, unreadable
    // sub-folders are skipped silently. The order is unspecified: callers sort. Empty when the
    // folder itself cannot be listed.
    static QStringList walkFilePaths(const QString& folder);

    // The corpus files of format below folder in natural order, as the batch tool takes them from a
    // folder. Empty when the folder itself cannot be listed.
    static QStringList corpusFilesBelow(const QString& folder, zz::CorpusFormat format = zz::CorpusFormat::Plain);
};
