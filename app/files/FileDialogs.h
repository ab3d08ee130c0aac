// The window's file dialogs with a remembered folder for each kind of dialog ("Target",
// "Reference", "Keywords", "StopList", "Charts", "Results", "Export"), over the window's one FileIOGUI, whose
// test seams they keep. GUI thread only.
#pragma once

#include "files/FileIOGUI.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QSettings;
class QWidget;

class FileDialogs
{
public:
    // dialogs and parent stay the caller's and must outlive this object.
    FileDialogs(FileIOGUI& dialogs, QWidget* parent);

    // The folder the dialogs of kind open in next; empty before the first such dialog has chosen
    // something.
    QString folder(const QString& kind) const { return m_folders.value(kind); }

    // Opens a file dialog (or a folder dialog) of kind in its remembered folder, for the files of
    // format; remembers the folder the dialog ends in. Each kind of dialog opens where it last ended;
    // one not used yet where the last dialog did. Empty when cancelled.
    QStringList chooseFiles(const QString& kind, const QString& caption, bool folder,
                            zz::CorpusFormat format = zz::CorpusFormat::Plain);
    // The save dialog of kind over parent, in the kind's remembered folder (the home folder before
    // the first) with name suggested; remembers the folder of the path chosen. Empty when cancelled.
    QString chooseSaveFile(const QString& kind, QWidget* parent, const QString& caption, const QString& name,
                           const QString& filter);
    // A folder dialog of kind that starts in the kind's remembered folder, or else in fallback, and
    // leaves the other dialogs' starting folder as it was; remembers the folder chosen.
    QString chooseFolder(const QString& kind, const QString& fallback, const QString& caption);

    // The remembered folders in the settings store ("folders/<kind>"); a stored folder that is gone
    // is passed over. forget() goes back to none and the dialogs to the home folder.
    void save(QSettings& store) const;
    void restore(const QSettings& store);
    void forget();

private:
    FileIOGUI& m_dialogs;
    QWidget* m_parent;
    QHash<QString, QString> m_folders;
};
