// A list of corpus files: stores full paths, shows base names, takes files from dialogs and from
// drops of local files, copies and removes selected entries. GUI thread.
#pragma once

#include "formats/AnnotatedTokens.h"

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;

class ListWidgetDragDrop : public QListWidget
{
    Q_OBJECT

public:
    explicit ListWidgetDragDrop(QWidget* parent = nullptr);

    // Appends the paths that name corpus files of the list's format (FileIO::isCorpusFileName;
    // others are dropped silently), removes duplicates, puts all entries into natural order, rebuilds every row and
    // emits signalFileListChanged. Existence of the files is not checked.
    void addFiles(const QStringList& paths);

    // Replaces the entries by the paths that name corpus files of the list's format, in the given order (a recorded
    // run's order, which a drag may have made other than the natural one), each once; emits signalFileListChanged.
    void setFiles(const QStringList& paths);

    // Removes the selected entries, or every entry when none is selected.
    void removeFiles();

    // Removes every entry.
    void removeAllFiles();

    // Puts the full paths of the selected rows on the clipboard, one per line; does nothing when no
    // row is selected.
    void copyItems();

    QStringList getFileNames() const { return fileNames; }
    int getFileCount() const { return static_cast<int>(fileNames.size()); }
    int get_id_for_file_name(const QString& path) const { return static_cast<int>(fileNames.indexOf(path)); }

    static QStringList naturalSort(const QStringList& texts);

    // Row i shows entry i, also after rows are moved by drag.
    QStringList fileNames;
    // The format whose files the list takes from now on (plain text at first); the entries already
    // listed stay, since the user chose them.
    void setCorpusFormat(zz::CorpusFormat format);
    zz::CorpusFormat corpusFormat() const { return m_format; }

    // The extensions addFiles accepts, for plain text ".txt" and ".TXT": the engine's corpus-file
    // rule for the list's format, listed here for reading only.
    QStringList validExtensions;
    bool displayFullPath = false;

signals:
    void signalFileListChanged();

public slots:
    // Shows the "Remove Item(s)" popup at pos (viewport coordinates, as the request carries them).
    void listItemRightClicked(const QPoint& pos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Rebuilds every row from fileNames and emits signalFileListChanged. A long list gets its first
    // rows at once and the others in batches on the next turns of the event loop, so that the window
    // does not freeze; fileNames is complete from the start.
    void showFileNames();
    // Adds the rows from first on, up to batch of them; schedules the next batch.
    void addRowsFrom(qsizetype first, quint64 generation, qsizetype batch);
    // Adds the rows still to come at once: before rows are removed or moved, which go by row.
    void finishRows();
    // Reads fileNames back from the rows after Qt has moved them.
    void syncFileNamesFromRows();

    zz::CorpusFormat m_format = zz::CorpusFormat::Plain;
    QPointer<QMenu> m_contextMenu;
    // The names the rows show, one per entry of fileNames, while rows are still being added; and the
    // rebuild they belong to, which a newer rebuild replaces.
    QStringList m_pendingNames;
    quint64 m_rowsGeneration = 0;
};
