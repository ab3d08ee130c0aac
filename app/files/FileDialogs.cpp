/*
 * Keeps one folder per dialog kind and lends it to the shared FileIOGUI through load_directory,
 * which is where a dialog starts and, for corpus files, also where it reports having ended. Save
 * dialogs bypass that field and pass their folder in the suggested path. The map lives in memory
 * until save writes it out, and restore reads it back.
 */
#include "files/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FOLDERS_GROUP = u"folders/"_s;
// Only the kinds listed here are saved and restored; another kind would be remembered for the life
// of the object alone.
const QStringList DIALOG_KINDS
    = {u"Target"_s, u"Reference"_s, u"Keywords"_s, u"StopList"_s, u"Charts"_s, u"Results"_s, u"Export"_s};

} // namespace

FileDialogs::FileDialogs(FileIOGUI& dialogs, QWidget* parent)
    : m_dialogs(dialogs)
    , m_parent(parent)
{ }

QStringList FileDialogs::chooseFiles(const QString& kind, const QString& caption, bool folder, zz::CorpusFormat format)
{
    const QString remembered = m_folders.value(kind);
    if (!remembered.isEmpty())
        m_dialogs.load_directory = remembered;
    // Taken after the remembered folder is put in, so a later difference can only come from the
    // dialog itself.
    const QString before = m_dialogs.load_directory;
    QStringList chosen
        = folder ? m_dialogs.openDir(m_parent, caption, format) : m_dialogs.openFiles(m_parent, caption, format);
    // A folder without corpus files gives an empty list too, yet openDir has moved load_directory;
    // the second test catches that choice. A cancelled dialog changes neither, so nothing is
    // recorded.
    if (!chosen.isEmpty() || m_dialogs.load_directory != before)
        m_folders.insert(kind, m_dialogs.load_directory);
    return chosen;
}

QString FileDialogs::chooseSaveFile(const QString& kind, QWidget* parent, const QString& caption, const QString& name,
                                    const QString& filter)
{
    // Where things are saved has nothing to do with where the corpora are read from: a save dialog
    // not used yet starts in the home folder.
    const QString folder = m_folders.value(kind, QDir::homePath());
    const QString path = m_dialogs.saveFileName(parent, caption, QDir(folder).filePath(name), filter);
    if (!path.isEmpty())
        m_folders.insert(kind, QFileInfo(path).absolutePath());
    return path;
}

QString FileDialogs::chooseFolder(const QString& kind, const QString& fallback, const QString& caption)
{
    const QString before = m_dialogs.load_directory;
    // The shared field is only borrowed to set the starting folder. Without putting it back, a
    // kind of corpus dialog not used yet would open here.
    m_dialogs.load_directory = m_folders.value(kind, fallback);
    const QString folder = m_dialogs.chooseFolder(m_parent, caption);
    m_dialogs.load_directory = before;
    if (!folder.isEmpty())
        m_folders.insert(kind, folder);
    return folder;
}

void FileDialogs::save(QSettings& store) const
{
    for (const QString& kind : DIALOG_KINDS) {
        const QString folder = m_folders.value(kind);
        // Removing the key keeps a folder stored earlier from coming back at the next restore.
        if (folder.isEmpty())
            store.remove(FOLDERS_GROUP + kind);
        else
            store.setValue(FOLDERS_GROUP + kind, folder);
    }
}

void FileDialogs::restore(const QSettings& store)
{
    for (const QString& kind : DIALOG_KINDS) {
        const QString folder = store.value(FOLDERS_GROUP + kind).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_folders.insert(kind, folder);
    }
}

void FileDialogs::forget()
{
    m_folders.clear();
    // Clearing the map is not enough, because chooseFiles falls back to load_directory for a kind
    // with no entry.
    m_dialogs.load_directory = QDir::homePath();
}
