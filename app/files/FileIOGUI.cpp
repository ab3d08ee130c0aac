/*
 * Runs the open, folder and save dialogs, each of which first looks for a preset answer and shows
 * a dialog only without one. Preset and real answers then pass through the same checks and
 * sorting. openFiles and openDir move load_directory to where the user ended, while chooseFolder
 * only reads it and saveFileName ignores it. The filters list is derived from validExtensions, so
 * setFileType must run again after that changes.
 */
#include "files/FileIOGUI.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// "Text Documents (*.txt *.TXT)": the patterns are the extensions the corpus-file rule accepts.
QString corpusFilesFilter()
{
    QStringList patterns;
    for (const QString& extension : FileIO::corpusFileExtensions())
        patterns.append(u'*' + extension);
    return QStringLiteral("Text Documents (%1)").arg(patterns.join(u' '));
}

// Filters only for what the engine reads; "All Files" is added after them.
const QHash<QString, QString>& filterByExtension()
{
    // Built on the first call and shared afterwards. Lookup is by exact key, so ".TXT" in
    // validExtensions would add no filter of its own, although the ".txt" entry covers both
    // spellings.
    static const QHash<QString, QString> table = {
        {QStringLiteral(".txt"), corpusFilesFilter()},
    };
    return table;
}

} // namespace

FileIOGUI::FileIOGUI(QObject* /*parent*/, const QStringList& extensions)
    : validExtensions(extensions)
    , load_directory(QDir::homePath())
{
    setFileType();
}

void FileIOGUI::setFileType()
{
    // Starting from empty keeps repeated calls from piling up duplicate filters.
    filters.clear();
    for (const QString& extension : validExtensions) {
        const auto found = filterByExtension().constFind(extension);
        if (found != filterByExtension().constEnd())
            filters.append(found.value());
    }
    filters.append(QStringLiteral("All Files (*.*)"));
}

QString FileIOGUI::filterText() const
{
    return filters.join(QStringLiteral(";;"));
}

QStringList FileIOGUI::filtersFor(zz::CorpusFormat format) const
{
    QString kind;
    // Without a default case, compilers can warn when a new CorpusFormat value is not handled
    // here.
    switch (format) {
        case zz::CorpusFormat::Plain:
        case zz::CorpusFormat::Tagged:
            // Only these two formats depend on validExtensions; the others build their patterns
            // from the engine's extensions.
            return filters;
        case zz::CorpusFormat::Xml:
            kind = QStringLiteral("XML / HTML files");
            break;
        case zz::CorpusFormat::Vertical:
            kind = QStringLiteral("Vertical files");
            break;
        case zz::CorpusFormat::Conllu:
            kind = QStringLiteral("CoNLL-U files");
            break;
        case zz::CorpusFormat::Documents:
            kind = QStringLiteral("Documents");
            break;
    }
    QStringList patterns;
    for (const QString& extension : FileIO::corpusFileExtensions(format))
        patterns.append(u'*' + extension);
    return {QStringLiteral("%1 (%2)").arg(kind, patterns.join(u' ')), QStringLiteral("All Files (*.*)")};
}

QFileDialog::Options FileIOGUI::dialogOptions()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return {};
#else
    return QFileDialog::DontUseNativeDialog;
#endif
}

QStringList FileIOGUI::openFiles(QWidget* parent, const QString& caption, zz::CorpusFormat format)
{
    QStringList chosen;
    // The optional is tested for presence, not content, so a preset empty list still counts as an
    // answer. Resetting it makes the next call show a dialog again.
    if (m_nextFileNames) {
        chosen = *m_nextFileNames;
        m_nextFileNames.reset();
    } else {
        const QStringList offered = filtersFor(format);
        QString selectedFilter = offered.value(0);
        chosen = QFileDialog::getOpenFileNames(parent, caption, load_directory, offered.join(QStringLiteral(";;")),
                                               &selectedFilter, dialogOptions());
    }
    // Sorting comes before first() is read, so the remembered folder belongs to the naturally
    // first path: of "b10.txt" and "b2.txt" that is "b2.txt", whatever order the dialog gave.
    chosen = FileIO::natural_sort(chosen);
    if (!chosen.isEmpty()) {
        const QString folder = QFileInfo(chosen.first()).path();
        // A path whose folder does not exist leaves load_directory alone, so the next dialog still
        // has a usable start.
        if (QFileInfo(folder).isDir())
            load_directory = folder;
    }
    return chosen;
}

QString FileIOGUI::chooseFolder(QWidget* parent, const QString& caption)
{
    QString folder;
    if (m_nextDirectory) {
        folder = *m_nextDirectory;
        m_nextDirectory.reset();
    } else {
        folder = QFileDialog::getExistingDirectory(parent, caption, load_directory,
                                                   dialogOptions() | QFileDialog::ShowDirsOnly);
    }
    // Applies to preset answers too. Callers can rely on a non-empty result having been an
    // existing folder at this point.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

QStringList FileIOGUI::openDir(QWidget* parent, const QString& caption, zz::CorpusFormat format)
{
    const QString folder = chooseFolder(parent, caption);
    if (folder.isEmpty())
        return {};
    // Set before the walk and whatever it finds: FileDialogs::chooseFiles compares load_directory
    // to tell a folder without corpus files from a cancelled dialog.
    load_directory = folder;
    return FileIO::corpusFilesBelow(folder, format);
}

QString FileIOGUI::saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter)
{
    if (m_nextSaveFileName) {
        const QString path = *m_nextSaveFileName;
        m_nextSaveFileName.reset();
        return path;
    }
    // The starting folder is part of suggested, and load_directory stays untouched, so saving does
    // not move where corpora are opened from.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr, dialogOptions());
}
