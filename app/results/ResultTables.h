// The three result tables as one feature: their columns, the rows a run (or an opened run) reports,
// the hidden Rank column kept in step with the ranking's sort (the linked sort), the keyword table's
// sort key, and what the other features read of them: a chosen keyword, a file to show, the rows
// for the charts and the export. Owns no widget: the tables are the layout's, handed over here and
// set up by the constructor. GUI thread only.
#pragma once

#include "export/ExportTable.h"
#include "run/AnalysisTypes.h"
#include "settings/AnalysisSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CopyContentsTableWidget;
class QAction;
class QHeaderView;

class ResultTables : public QObject
{
    Q_OBJECT

public:
    // Sets up the ranking, file-keywords and keyword tables (columns, read-only, sorting, starting
    // sort indicators, the file click, the "Show Keywords in Text" action on the first two).
    ResultTables(CopyContentsTableWidget* results, CopyContentsTableWidget* fileKeywords,
                 CopyContentsTableWidget* keywords, QObject* parent);

    // Maps a target file's full path (for a row without one, its place in the order of arrival) to
    // its row in the file-keywords table, as a place in that table's order of arrival; emptied
    // whenever its rows go.
    QHash<QString, int> resultsRankStore;
    // The ranking table's horizontal header, whose clicks sort the file-keywords table too.
    QHeaderView* rankHeader = nullptr;

    // Rows as the worker reports them, appended at the bottom of the given table.
    void addResultRow(CopyContentsTableWidget* table, const zz::FileRankRow& row);
    void addFileKeywordRow(CopyContentsTableWidget* table, const zz::FileKeywordsRow& row);
    void addKeywordRow(CopyContentsTableWidget* table, const zz::KeywordRow& row);

    // The table of the negative keywords, beside the keyword table; set once by the window.
    void setNegativeKeywordsTable(CopyContentsTableWidget* table);
    // Replaces its rows with rows, in the engine's order, the strongest avoidance first.
    void showNegativeKeywords(const std::vector<zz::KeywordRow>& rows);
    // The same into this feature's tables.
    void addRank(const zz::FileRankRow& row);
    void addFileKeywords(const zz::FileKeywordsRow& row);
    void addKeyword(const zz::KeywordRow& row);
    // Fills the Range and DP cells of each keyword's row, found by its text whatever the table's
    // order; keywords without a row are passed over.
    void addDispersion(const std::vector<zz::KeywordDispersion>& rows);
    // The same for the negative keywords' table.
    void addNegativeDispersion(const std::vector<zz::KeywordDispersion>& rows);

    // The names the rows of these files show from now on: base names, told apart by their folders
    // where two share one (the engine's distinguishingNames). A row of a file not named here shows
    // its base name.
    void nameFiles(const std::vector<std::string>& paths);
    // The same with those names made beforehand (off the GUI thread, for many files).
    void nameFiles(const std::vector<std::string>& paths, const std::vector<std::string>& names);

    // A run's start and end, shared with reopened results: emptied with sorting off, then sorted
    // and fitted.
    void beginResults();
    void finishResults();
    // Empties the three tables and turns their sorting off until the end of the next run.
    void clear();

    // Copies the clicked results column's values into the hidden Rank column of the file-keywords
    // table and sorts that table by it in the results header's order.
    void customSort(int column);

    // The run's sort key: the last of the keyword table's key columns its header sorted by (none
    // yet sorts by keyword). setSortKey shows it on the header's indicator as well.
    zz::SortSection sortSection() const;
    Qt::SortOrder sortOrder() const { return m_keywordSortOrder; }
    void setSortKey(zz::SortSection section, Qt::SortOrder order);

    // Chooses keyword's row in the keyword table and scrolls to it; a keyword without a row does
    // nothing.
    void selectKeyword(const QString& keyword);
    // Enables "Show Keywords in Text" on the ranking and file-keywords tables.
    void setTextViewEnabled(bool enabled);

    // What the other features read.
    bool hasRows() const;
    int keywordCount() const;
    int rankingCount() const;
    // The keyword of the keyword table's current row, or of its first row when none is current;
    // empty when the table has none.
    QString currentKeyword() const;
    struct RankedFile
    {
        QString name;
        QString path;
        std::optional<double> value;
    };
    // The ranking in the table's order, by the column it is sorted by (NormKeyTypes when that is
    // File, a column without numbers), and that column's header.
    QList<RankedFile> ranking(QString* measure) const;
    struct KeywordMeasures
    {
        QString keyword;
        double keyness = 0;
        double effect = 0;
    };
    // Every keyword row with its keyness and effect, in the table's order.
    QList<KeywordMeasures> keywordMeasures() const;
    // The tables as the export files hold them, in this order: "Ranking", "File keywords",
    // "Keywords", each as shown.
    std::vector<zz::ExportTable> exportTables() const;

signals:
    // A keyword chosen in the keyword table, or a keyword cell chosen in the file-keywords table.
    void keywordChosen(const QString& keyword);
    // The keyword table's current row changed (charts follow it).
    void currentKeywordChanged();
    // The ranking table's rows were sorted into another order.
    void rankingReordered();
    // "Show Keywords in Text" on a row of the ranking or file-keywords table: the row's file.
    void textViewRequested(const QString& path);

private:
    // The Range and DP of the rows of table whose keyword rows lists, in the two columns from
    // rangeColumn on.
    void addDispersionTo(CopyContentsTableWidget* table, int rangeColumn,
                         const std::vector<zz::KeywordDispersion>& rows);

    CopyContentsTableWidget* m_results;
    CopyContentsTableWidget* m_fileKeywords;
    CopyContentsTableWidget* m_keywords;
    CopyContentsTableWidget* m_negativeKeywords = nullptr;
    QList<QAction*> m_textViewActions;

    // The last linked sort done, with the ranking table's contents and the file-keywords table's
    // layout it left.
    struct LinkedSort
    {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        quint64 resultsSerial = 0;
        quint64 fileKeywordsSerial = 0;
        friend bool operator==(const LinkedSort&, const LinkedSort&) = default;
    };
    LinkedSort m_lastLinkedSort;
    // For each row of the ranking table in its order of arrival, the file's row in the
    // file-keywords table in that table's order of arrival (-1: none when it arrived).
    std::vector<int> m_rankRowOfResult;
    QHash<QString, std::string> m_shownNames; // by full path; see nameFiles
    // The name a row of path shows.
    std::string_view shownName(const QString& path, const std::string& baseName) const;

    // Range and DP sort the table but are no key of a run.
    int m_keywordSortSection = -1;
    Qt::SortOrder m_keywordSortOrder = Qt::DescendingOrder;

    void setupResultsTable();
    void setupFileKeywordsTable();
    void setupKeywordsTable();
    void setupTextViewActions();
};
