// Plain path operations shared by the corpus file lists and the file dialogs: natural order of
// names and paths, extensions and base names, and the recursive file walk. GUI thread.
#pragma once

#include <QString>
#include <QStringList>

class FileIO
{
public:
    // Three-way natural comparison: runs of ASCII digits compare by numeric value (at any length),
    // everything else by its lower-case form. Texts that differ only in letter case or in leading
    // zeros compare equal.
    static int naturalCompare(const QString& a, const QString& b);

    // A copy of texts in natural order. Equal keys keep their given order.
    static QStringList natural_sort(const QStringList& texts);

    // The last component of a path.
    static QString baseName(const QString& path);

    // The extension of a path's last component, leading dot included, or an empty text when the
    // component has no dot other than a first or last character.
    static QString extensionOf(const QString& path);

    // The full path of every entry below folder, at any depth, that is a file or a link to a file;
    // hidden files included. Links to folders are neither listed nor followed, unreadable
    // sub-folders are skipped silently. The order is unspecified: callers sort.
    static QStringList walkFilePaths(const QString& folder);
};
