// Keywords in context: every occurrence of one keyword in the last run's target files, searched on
// a thread of its own and shown as lines stream in, sortable by the word left or right of the hit.
// The search reads the files again with the run's token definition and case setting, so it finds
// exactly the tokens the run counted. The panel and its model: GUI thread only; the search: see
// ConcordanceSearch.
#pragma once

#include "concordance/Concordance.h"
#include "settings/AnalysisSettings.h"

#include <QAbstractTableModel>
#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QTableView;

// One search on a thread of its own, its files turned into queued signals. Created, started and
// stopped from the GUI thread; run() is the worker thread.
class ConcordanceSearch : public QThread
{
    Q_OBJECT

public:
    // Stores copies of everything the search needs; starts nothing (start() does). generation
    // comes back with every signal, so the receiver can drop what an older search still sends.
    // At most keepLines lines in all are sent; later files send only their hit counts.
    ConcordanceSearch(quint64 generation, std::vector<std::string> files, std::string keyword, int contextChars,
                      std::string tokenDef, bool ignoreCase, int keepLines, QObject* parent = nullptr);
    // Stops the search and waits for it, so that no thread outlives its owner.
    ~ConcordanceSearch() override;

    // Asks the search to end; returns at once, and the search ends within moments. Safe from any
    // thread, at any time.
    void stop();

signals:
    // Emitted on the worker thread, one per file in file order: its lines (possibly cut short,
    // see keepLines) or its problem, and its number of hits.
    void fileSearched(quint64 generation, const zz::ConcordanceFile& file, qint64 hits);
    // The search has been through every file; not emitted when it was stopped.
    void searched(quint64 generation, qint64 hits);

protected:
    void run() override;

private:
    const quint64 m_generation;
    const std::vector<std::string> m_files;
    const std::string m_keyword;
    const int m_contextChars;
    const std::string m_tokenDef;
    const bool m_ignoreCase;
    const int m_keepLines;
    std::atomic<bool> m_running {true}; // the only state shared with the GUI thread
};

// The lines of one search as a table: File, Line, Left, Hit, Right. A file that could not be
// searched is one row with its message in the Left column. Rows arrive in file order and are kept
// in it or sorted by the first word left or right of the hit; ties keep file order.
class ConcordanceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { FileColumn, LineColumn, LeftColumn, HitColumn, RightColumn, ColumnCount };
    enum class Order { File, LeftWord, RightWord };
    // More lines would only slow the table down without telling the reader more.
    static constexpr int kMaxLines = 10000;

    explicit ConcordanceModel(QObject* parent = nullptr);

    // Empties the model for a search of these files (file numbers index into them).
    void start(const std::vector<std::string>& files);
    // Appends a file's lines, as many as still fit, or its problem row.
    void addFile(const zz::ConcordanceFile& file);
    void setOrder(Order order);
    Order order() const { return m_order; }

    int lineCount() const { return m_lineCount; }
    bool isProblem(int row) const;
    // The rows holding a problem, in display order.
    QList<int> problemRows() const;
    // The full path of the row's file, and the hit's bytes in the file's decoded text.
    QString path(int row) const;
    qint64 hitBegin(int row) const;
    qint64 hitEnd(int row) const;
    // The rows as tab-separated text: a header line, then a line per row as shown.
    QString rowsText(QList<int> rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        std::size_t file = 0;
        qint64 line = 0;
        qint64 begin = 0, end = 0;
        QString left, hit, right; // a problem row: its message in left
        std::string leftWord, rightWord;
        bool problem = false;
    };

    const Row& rowAt(int row) const { return m_rows[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(row)])]; }
    QString displayText(const Row& row, int column) const;
    bool before(int a, int b) const;
    // Puts m_shown in the current order: rows from sortedUpTo on are new and are merged in.
    void reorder(std::size_t sortedUpTo);

    std::vector<QString> m_paths, m_baseNames;
    std::vector<Row> m_rows; // in file order, as they arrived
    std::vector<int> m_shown; // indices into m_rows in display order
    int m_lineCount = 0;
    int m_problemCount = 0;
    Order m_order = Order::File;
};

class ConcordancePanel : public QWidget
{
    Q_OBJECT

public:
    explicit ConcordancePanel(QWidget* parent = nullptr);
    // Stops a running search and waits for it (the search's own destructor does).
    ~ConcordancePanel() override;

    // Searches keyword over the run's target files with the run's token definition and case
    // setting, cancelling any search in progress. A run whose targets were frequency lists has no
    // text to search: the panel says so. The same request again while it is on show does nothing.
    void search(const zz::AnalysisSettings& run, const QString& keyword);

    bool isSearching() const { return m_search != nullptr; }
    // The number of the current search; signals of any other are dropped.
    quint64 generation() const { return m_generation; }
    // The selected rows as ConcordanceModel::rowsText gives them; empty when none is selected.
    QString selectedText() const;
    // Puts selectedText() on the clipboard; does nothing when no row is selected.
    void copySelection() const;

    QLabel* statusLabel = nullptr;
    QSpinBox* contextSpinBox = nullptr;
    QComboBox* sortComboBox = nullptr;
    QTableView* view = nullptr;
    ConcordanceModel* model = nullptr;

signals:
    // A line was double-clicked: its file and the hit's bytes in the file's decoded UTF-8 text.
    void openHit(const QString& path, qint64 byteBegin, qint64 byteEnd);
    // The current search has been through every file.
    void finished(qint64 hits);

public slots:
    // The search's signals; those of an earlier generation are dropped.
    void addFile(quint64 generation, const zz::ConcordanceFile& file, qint64 hits);
    void endSearch(quint64 generation, qint64 hits);

private:
    void startSearch();
    void cancelSearch();
    void showCount();
    void updateSpans();

    // The request on show.
    std::vector<std::string> m_files;
    std::string m_tokenDef;
    bool m_ignoreCase = true;
    bool m_frequencyLists = false;
    QString m_keyword;

    ConcordanceSearch* m_search = nullptr; // the running search, if any; a child of the panel
    quint64 m_generation = 0;
    qint64 m_hits = 0;
};
