// Keywords in context: every occurrence of one keyword in the last run's target files, searched on
// a thread of its own and shown as lines stream in, sortable by the word left or right of the hit.
// The search reads the files again with the run's token definition and case setting, so it finds
// exactly the tokens the run counted. The panel and its model: GUI thread only; the search: see
// ConcordanceSearch.
#pragma once

#include "concordance/ConcordanceModel.h"
#include "concordance/ConcordanceSearch.h"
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
    zz::TokenRules m_rules;
    bool m_frequencyLists = false;
    QString m_keyword;

    ConcordanceSearch* m_search = nullptr; // the running search, if any; a child of the panel
    quint64 m_generation = 0;
    qint64 m_hits = 0;
};
