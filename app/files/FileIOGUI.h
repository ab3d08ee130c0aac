// The file and folder dialogs that choose corpus files: filters from extensions, the remembered load
// folder, results in natural order. GUI thread.
#pragma once

#include "files/FileIO.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QObject;
class QWidget;

class FileIOGUI
{
public:
    // parent is accepted for symmetry with the widgets and not used.
    explicit FileIOGUI(QObject* parent = nullptr, const QStringList& extensions = {QStringLiteral(".txt")});

    // Opens the multi-file dialog in load_directory, with the filters of format (filtersFor).
    // Returns the chosen paths in natural order, or an empty list when cancelled; on success
    // load_directory becomes the first path's folder. Extensions are not tested here.
    QStringList openFiles(QWidget* parent, const QString& caption, zz::CorpusFormat format = zz::CorpusFormat::Plain);

    // Opens the folder dialog in load_directory. Returns the corpus files of format below the chosen
    // folder in natural order, exactly as the batch tool takes them from a folder
    // (FileIO::corpusFilesBelow), and remembers the folder as load_directory. Returns an empty list
    // when cancelled or when the answer names no folder, leaving load_directory as it was, and when
    // the folder cannot be listed.
    QStringList openDir(QWidget* parent, const QString& caption, zz::CorpusFormat format = zz::CorpusFormat::Plain);

    // The folder dialog alone: the chosen folder, or an empty text when cancelled or when the answer
    // names no folder.
    QString chooseFolder(QWidget* parent, const QString& caption);

    // The save dialog, starting at suggested (a path), with the given filter; asks before replacing a
    // file. Returns the chosen path, or an empty text when cancelled.
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

    // Rebuilds filters from validExtensions: "Text Documents (*.txt *.TXT)" for ".txt", nothing for
    // other extensions, and "All Files (*.*)" last. validExtensions serve only the filters.
    void setFileType();

    // The filters joined into one dialog filter text.
    QString filterText() const;

    // The filters of a corpus format's file dialog: those above for plain and tagged text (".txt"),
    // otherwise the format's files ("Vertical files (*.vrt *.vert *.VRT *.VERT)"), then "All Files
    // (*.*)".
    QStringList filtersFor(zz::CorpusFormat format) const;

    // The options every dialog gets: Qt's own dialogs except on Windows and macOS.
    static QFileDialog::Options dialogOptions();

    // Test seams: the next openFiles / openDir or chooseFolder / saveFileName answers with these
    // instead of showing a dialog (an empty value stands for Cancel). Each answer is used once.
    void setNextFileNames(const QStringList& paths) { m_nextFileNames = paths; }
    void setNextDirectory(const QString& folder) { m_nextDirectory = folder; }
    void setNextSaveFileName(const QString& path) { m_nextSaveFileName = path; }

    QStringList validExtensions;
    QStringList filters;
    QString load_directory;
    FileIO fileIO;

private:
    std::optional<QStringList> m_nextFileNames;
    std::optional<QString> m_nextDirectory;
    std::optional<QString> m_nextSaveFileName;
};
