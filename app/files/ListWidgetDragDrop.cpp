#include "files/ListWidgetDragDrop.h"

#include "corpus/CorpusFiles.h"
#include "files/FileIO.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Each row keeps its full path, so the stored order can be read back after Qt moves rows.
constexpr int PathRole = Qt::UserRole;

} // namespace

ListWidgetDragDrop::ListWidgetDragDrop(QWidget* parent)
    : QListWidget(parent)
    , validExtensions(FileIO::corpusFileExtensions())
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    // A corpus can list tens of thousands of files: laid out in batches between events, the list
    // does not freeze the window when they are added.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ListWidgetDragDrop::listItemRightClicked);
    // Qt's internal move moves model rows; keep the stored paths in the order the rows show.
    connect(model(), &QAbstractItemModel::rowsMoved, this, &ListWidgetDragDrop::syncFileNamesFromRows);
}

QStringList ListWidgetDragDrop::naturalSort(const QStringList& texts)
{
    return FileIO::natural_sort(texts);
}

void ListWidgetDragDrop::setCorpusFormat(zz::CorpusFormat format)
{
    m_format = format;
    validExtensions = FileIO::corpusFileExtensions(format);
}

void ListWidgetDragDrop::addFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (FileIO::isCorpusFileName(path, m_format))
            fileNames.append(path);
    }
    // The engine's rule (exact text equality, the first kept), applied to the QStrings themselves so
    // that no path changes on the way through UTF-8.
    fileNames.removeDuplicates();
    fileNames = FileIO::natural_sort(fileNames);

    showFileNames();
}

void ListWidgetDragDrop::showFileNames()
{
    clear();
    // Files of the same name from different folders are told apart by the ends of their folders.
    std::vector<std::string> names;
    if (!displayFullPath) {
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(fileNames.size()));
        for (const QString& path : std::as_const(fileNames))
            paths.push_back(path.toStdString());
        names = zz::distinguishingNames(paths);
    }
    m_pendingNames.clear();
    m_pendingNames.reserve(fileNames.size());
    for (qsizetype i = 0; i < fileNames.size(); ++i)
        m_pendingNames << (displayFullPath ? fileNames[i] : QString::fromStdString(names[static_cast<std::size_t>(i)]));
    // About 50 ms of work a batch on a common machine.
    addRowsFrom(0, ++m_rowsGeneration, 20000);
    emit signalFileListChanged();
}

void ListWidgetDragDrop::addRowsFrom(qsizetype first, quint64 generation, qsizetype batch)
{
    // A newer rebuild, or the rows finished in between, has taken over.
    if (generation != m_rowsGeneration || count() != first || m_pendingNames.size() != fileNames.size())
        return;
    const qsizetype end = std::min(fileNames.size(), first + batch);
    for (qsizetype i = first; i < end; ++i) {
        auto* item = new QListWidgetItem(m_pendingNames[i]);
        item->setData(PathRole, fileNames[i]);
        addItem(item);
    }
    if (end < fileNames.size())
        QTimer::singleShot(0, this, [this, end, generation, batch] { addRowsFrom(end, generation, batch); });
    else
        m_pendingNames.clear();
}

void ListWidgetDragDrop::finishRows()
{
    if (!m_pendingNames.isEmpty())
        addRowsFrom(count(), m_rowsGeneration, fileNames.size());
}

void ListWidgetDragDrop::setFiles(const QStringList& paths)
{
    fileNames.clear();
    for (const QString& path : paths) {
        if (FileIO::isCorpusFileName(path, m_format))
            fileNames.append(path);
    }
    fileNames.removeDuplicates();
    showFileNames();
}

void ListWidgetDragDrop::removeFiles()
{
    finishRows();
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        fileNames.clear();
        clear();
    } else {
        QList<int> rows;
        for (const QModelIndex& index : selected)
            rows.append(index.row());
        // Highest first, so the rows still to go keep their numbers.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (const int row : std::as_const(rows)) {
            delete takeItem(row);
            fileNames.removeAt(row);
        }
    }
    emit signalFileListChanged();
}

void ListWidgetDragDrop::removeAllFiles()
{
    m_pendingNames.clear();
    fileNames.clear();
    clear();
    emit signalFileListChanged();
}

void ListWidgetDragDrop::copyItems()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    QStringList paths;
    for (const QModelIndex& index : selected)
        paths.append(fileNames.value(index.row()));
    auto* mime = new QMimeData;
    mime->setText(paths.join(u'\n'));
    QApplication::clipboard()->setMimeData(mime);
}

void ListWidgetDragDrop::listItemRightClicked(const QPoint& pos)
{
    const bool several = selectionModel()->selectedRows().size() > 1;
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new QMenu(this);
    QAction* remove = m_contextMenu->addAction(several ? tr("Remove Items") : tr("Remove Item"));
    connect(remove, &QAction::triggered, this, &ListWidgetDragDrop::removeFiles);
    // The request position is in viewport coordinates.
    m_contextMenu->move(viewport()->mapToGlobal(pos));
    m_contextMenu->show();
}

void ListWidgetDragDrop::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyItems();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void ListWidgetDragDrop::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void ListWidgetDragDrop::dragMoveEvent(QDragMoveEvent* event)
{
    // In internal-move mode the standard handling leaves foreign drags undecided; files from the
    // file manager must stay droppable over the whole list.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void ListWidgetDragDrop::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QListWidget::dropEvent(event);
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.append(url.toLocalFile()); // empty for web links, which the extension test refuses
    addFiles(paths);
    event->acceptProposedAction();

    const int row = paths.isEmpty() ? -1 : get_id_for_file_name(paths.first());
    if (row >= 0)
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void ListWidgetDragDrop::startDrag(Qt::DropActions supportedActions)
{
    finishRows();
    QListWidget::startDrag(supportedActions);
    // A move may also have been carried out as insert plus removal of the source rows, which
    // happens only after the drop; read the order back once the drag has ended.
    syncFileNamesFromRows();
}

void ListWidgetDragDrop::syncFileNamesFromRows()
{
    finishRows();
    QStringList paths;
    paths.reserve(count());
    for (int row = 0; row < count(); ++row)
        paths.append(item(row)->data(PathRole).toString());
    fileNames = paths;
}
