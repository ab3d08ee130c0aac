#include "results/ResultTables.h"

#include "corpus/CorpusFiles.h"
#include "results/CopyContentsTableWidget.h"
#include "results/RowSummaryAccessible.h"
#include "results/TableExportData.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// The file-keywords table's first keyword, after File and the hidden Rank.
constexpr int FILE_KEYWORDS_FIRST_KEY_COLUMN = 2;
// The ranking table's default sort column (NormKeyTypes), which the charts take when the table is
// sorted by File, a column without numbers.
constexpr int RESULT_DEFAULT_COLUMN = 3;
constexpr int KEYWORD_KEYNESS_COLUMN = 2;
constexpr int KEYWORD_EFFECT_COLUMN = 3;
// The columns that follow the keyword table's sort keys.
constexpr int KEYWORD_RANGE_COLUMN = 4;
constexpr int KEYWORD_DP_COLUMN = 5;
constexpr int NEGATIVE_RANGE_COLUMN = 5;
constexpr int NEGATIVE_DP_COLUMN = 6;
constexpr int DP_DECIMALS = 4;
using Cell = ResultTableModel::Cell;

// The model orders a cell without a value (a measure the run could not give) below every number,
// and rows without a cell (a file with fewer keywords, a keyword without dispersion) last.

// Shows doubles with a fixed number of decimals. The cell keeps the exact value, which the sort
// and Copy use.
class DecimalsDelegate : public QStyledItemDelegate
{
public:
    DecimalsDelegate(int decimals, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_decimals(decimals)
    { }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::Double)
            return locale.toString(value.toDouble(), 'f', m_decimals);
        return QStyledItemDelegate::displayText(value, locale);
    }

private:
    int m_decimals;
};

// Read-only, sorting on; the caller sets the starting sort indicator and sizes the columns after.
void makeReadOnlySorted(CopyContentsTableWidget* table)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
}

// Numbers stay numbers, so that the table sorts them by value, not as text.
Cell toCell(std::int64_t value)
{
    return Cell::ofInteger(value);
}

Cell toCell(double value)
{
    return Cell::ofReal(value);
}

// No value: a cell that shows empty.
Cell toCell(const std::optional<double>& value)
{
    return value ? Cell::ofReal(*value) : Cell::none();
}

Cell toCell(const zz::KeywordValue& value)
{
    return std::visit([](auto number) { return toCell(number); }, value);
}

// Empties a table's rows and turns its sorting off until the end of the next run.
void emptyTable(CopyContentsTableWidget* table)
{
    table->resultModel()->clearRows();
    table->setSortingEnabled(false);
}

} // namespace

ResultTables::ResultTables(CopyContentsTableWidget* results, CopyContentsTableWidget* fileKeywords,
                           CopyContentsTableWidget* keywords, QObject* parent)
    : QObject(parent)
    , rankHeader(results->horizontalHeader())
    , m_results(results)
    , m_fileKeywords(fileKeywords)
    , m_keywords(keywords)
{
    setupResultsTable();
    setupFileKeywordsTable();
    setupKeywordsTable();
    setupTextViewActions();

    connect(rankHeader, &QHeaderView::sectionClicked, this, &ResultTables::customSort);
    connect(rankHeader, &QHeaderView::sortIndicatorChanged, this, &ResultTables::customSort);
    connect(m_results->model(), &QAbstractItemModel::layoutChanged, this, &ResultTables::rankingReordered);
    connect(m_keywords, &CopyContentsTableWidget::currentCellChanged, this, [this](int row) {
        if (m_keywords->hasCell(row, 0))
            emit keywordChosen(m_keywords->cellText(row, 0));
        emit currentKeywordChanged();
    });
    // A click on the File column opens the file instead.
    connect(m_fileKeywords, &CopyContentsTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (column >= FILE_KEYWORDS_FIRST_KEY_COLUMN && m_fileKeywords->hasCell(row, column))
            emit keywordChosen(m_fileKeywords->cellText(row, column));
    });
}

void ResultTables::setupResultsTable()
{
    m_results->resultModel()->setColumns({u"File"_s, u"KeyTypes"_s, u"KeyTokens"_s, u"NormKeyTypes"_s,
                                          u"NormKeyTokens"_s, u"AllTypes"_s, u"AllTokens"_s, u"RarefiedKeyTypes"_s,
                                          u"RarefiedTypes"_s},
                                         {LEFT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT});
    makeReadOnlySorted(m_results);
    rankHeader->setSortIndicator(3, Qt::DescendingOrder);
    m_results->resizeColumnsToContents();
    connect(m_results, &CopyContentsTableWidget::cellClicked, m_results, &CopyContentsTableWidget::fileNameClicked);
}

void ResultTables::setupFileKeywordsTable()
{
    m_fileKeywords->resultModel()->setColumns({u"File"_s, u"Rank"_s, u"Keywords"_s}, {LEFT, LEFT, LEFT});
    m_fileKeywords->setColumnHidden(1, true);
    makeReadOnlySorted(m_fileKeywords);
    m_fileKeywords->resizeColumnsToContents();
    connect(m_fileKeywords, &CopyContentsTableWidget::cellClicked, m_fileKeywords,
            &CopyContentsTableWidget::fileNameClicked);
    // A column per keyword: a cell object each for assistive technology would be rows x thousands,
    // built anew after every sort. The table reads out its current row instead.
    RowSummaryAccessible::installFactory();
    m_fileKeywords->setProperty("accessibleRole", u"rowSummary"_s);
    connect(m_fileKeywords, &CopyContentsTableWidget::currentCellChanged, m_fileKeywords, [this] {
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent changed(m_fileKeywords, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

void ResultTables::setupKeywordsTable()
{
    m_keywords->resultModel()->setColumns({u"Keyword"_s, u"Freq"_s, u"Keyness"_s, u"Effect"_s, u"Range"_s, u"DP"_s},
                                          {LEFT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT});
    m_keywords->setItemDelegateForColumn(KEYWORD_DP_COLUMN, new DecimalsDelegate(DP_DECIMALS, m_keywords));
    makeReadOnlySorted(m_keywords);
    QHeaderView* header = m_keywords->horizontalHeader();
    // The run takes its sort key from the columns the engine sorts by; no indicator (-1) counts as
    // one, and an indicator on Range or DP leaves the key as it was.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        if (section >= static_cast<int>(zz::SORT_SECTIONS.entries.size()))
            return;
        m_keywordSortSection = section;
        m_keywordSortOrder = order;
    });
    for (int column : {1, 2, 3})
        header->setSortIndicator(column, Qt::DescendingOrder);
    m_keywords->resizeColumnsToContents();
}

void ResultTables::setupTextViewActions()
{
    for (CopyContentsTableWidget* table : {m_results, m_fileKeywords}) {
        auto* action = new QAction(u"Show Keywords in Text"_s, table);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        // The current row of the table with the focus: each table has its own.
        action->setShortcutContext(Qt::WidgetShortcut);
        table->addAction(action);
        table->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Both tables keep the full path in their File cell, as the click that opens the file reads it.
        connect(action, &QAction::triggered, this, [this, table] {
            if (table->hasCell(table->currentRow(), 0))
                emit textViewRequested(table->cellData(table->currentRow(), 0, Qt::UserRole).toString());
        });
        m_textViewActions.append(action);
    }
}

void ResultTables::setTextViewEnabled(bool enabled)
{
    for (QAction* action : std::as_const(m_textViewActions))
        action->setEnabled(enabled);
}

void ResultTables::addRank(const zz::FileRankRow& row)
{
    addResultRow(m_results, row);
}

void ResultTables::addFileKeywords(const zz::FileKeywordsRow& row)
{
    addFileKeywordRow(m_fileKeywords, row);
}

void ResultTables::addKeyword(const zz::KeywordRow& row)
{
    addKeywordRow(m_keywords, row);
}

void ResultTables::nameFiles(const std::vector<std::string>& paths)
{
    nameFiles(paths, zz::distinguishingNames(paths));
}

void ResultTables::nameFiles(const std::vector<std::string>& paths, const std::vector<std::string>& names)
{
    m_shownNames.clear();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (names[i].size() != zz::baseName(paths[i]).size())
            m_shownNames.insert(QString::fromStdString(paths[i]), names[i]);
    }
}

std::string_view ResultTables::shownName(const QString& path, const std::string& baseName) const
{
    const auto found = m_shownNames.constFind(path);
    return found == m_shownNames.cend() ? std::string_view(baseName) : std::string_view(*found);
}

void ResultTables::addResultRow(CopyContentsTableWidget* table, const zz::FileRankRow& row)
{
    ResultTableModel* model = table->resultModel();
    const QString path = QString::fromStdString(row.file.path);
    const int stored = model->appendRow({model->uniqueTextCell(shownName(path, row.file.baseName)),
                                         toCell(row.keyTypes), toCell(row.keyTokens), toCell(row.normKeyTypes),
                                         toCell(row.normKeyTokens), toCell(row.allTypes), toCell(row.allTokens),
                                         toCell(row.rarefiedKeyTypes), toCell(row.rarefiedTypes)},
                                        path);
    // The file's row in the file-keywords table, which arrived first, found once here rather than
    // at every linked sort.
    if (table == m_results && static_cast<std::size_t>(stored) == m_rankRowOfResult.size())
        m_rankRowOfResult.push_back(resultsRankStore.value(path.isEmpty() ? u"#%1"_s.arg(stored) : path, -1));
}

void ResultTables::addFileKeywordRow(CopyContentsTableWidget* table, const zz::FileKeywordsRow& row)
{
    ResultTableModel* model = table->resultModel();
    const int needed = static_cast<int>(row.keywords.size()) + 2;
    if (model->columnCount() < needed) {
        // All the missing columns at once.
        QStringList headers;
        for (int column = model->columnCount(); column < needed; ++column)
            headers << u"Key %1"_s.arg(column - 1);
        model->appendColumns(headers, LEFT);
    }

    // Reused from row to row: the rows arrive by the hundred thousand.
    static std::vector<Cell> cells;
    cells.clear();
    const QString path = QString::fromStdString(row.file.path);
    cells.push_back(model->uniqueTextCell(shownName(path, row.file.baseName)));
    // The Rank cell starts at 0; the linked sort gives it the results' values.
    cells.push_back(Cell::ofInteger(0));
    for (const std::string& keyword : row.keywords)
        cells.push_back(model->textCell(keyword));
    const int stored = model->appendRow(cells, path);

    // Keyed by the full path: two target files of the same name in different folders each keep
    // their own Rank cell. A row without a path is keyed by its place in the order of arrival,
    // which the results table shares.
    resultsRankStore.insert(path.isEmpty() ? u"#%1"_s.arg(stored) : path, stored);
}

void ResultTables::addKeywordRow(CopyContentsTableWidget* table, const zz::KeywordRow& row)
{
    ResultTableModel* model = table->resultModel();
    // Range and DP stay without a cell until the dispersion arrives.
    model->appendRow(
        {model->textCell(row.keyword), toCell(row.freq), toCell(row.keyness), toCell(row.effect), Cell {}, Cell {}});
}

void ResultTables::setNegativeKeywordsTable(CopyContentsTableWidget* table)
{
    m_negativeKeywords = table;
    table->resultModel()->setColumns(
        {u"Keyword"_s, u"Freq"_s, u"RefFreq"_s, u"Keyness"_s, u"Effect"_s, u"Range"_s, u"DP"_s},
        {LEFT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT});
    makeReadOnlySorted(table);
    table->setItemDelegateForColumn(NEGATIVE_DP_COLUMN, new DecimalsDelegate(DP_DECIMALS, table));
    // No indicator: the rows stand in the engine's order until a header is clicked.
    table->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
}

void ResultTables::showNegativeKeywords(const std::vector<zz::KeywordRow>& rows)
{
    if (!m_negativeKeywords)
        return;
    emptyTable(m_negativeKeywords);
    ResultTableModel* model = m_negativeKeywords->resultModel();
    for (const zz::KeywordRow& row : rows)
        // Range and DP stay without a cell until the dispersion arrives (never, for opened results).
        model->appendRow({model->textCell(row.keyword), toCell(row.freq), toCell(row.refFreq.value_or(0)),
                          toCell(row.keyness), toCell(row.effect), Cell {}, Cell {}});
    model->flush();
    m_negativeKeywords->setSortingEnabled(true);
    m_negativeKeywords->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    m_negativeKeywords->resizeColumnsToContents();
}

void ResultTables::addDispersion(const std::vector<zz::KeywordDispersion>& rows)
{
    addDispersionTo(m_keywords, KEYWORD_RANGE_COLUMN, rows);
}

void ResultTables::addNegativeDispersion(const std::vector<zz::KeywordDispersion>& rows)
{
    if (m_negativeKeywords)
        addDispersionTo(m_negativeKeywords, NEGATIVE_RANGE_COLUMN, rows);
}

void ResultTables::addDispersionTo(CopyContentsTableWidget* table, int rangeColumn,
                                   const std::vector<zz::KeywordDispersion>& rows)
{
    const int dpColumn = rangeColumn + 1;
    ResultTableModel* model = table->resultModel();
    QHash<QString, int> storedOfKeyword;
    storedOfKeyword.reserve(model->storedRowCount());
    for (int stored = 0; stored < model->storedRowCount(); ++stored) {
        const Cell keyword = model->storedCell(stored, 0);
        if (keyword.kind != Cell::Kind::Absent)
            storedOfKeyword.insert(model->value(keyword).toString(), stored);
    }
    for (const zz::KeywordDispersion& dispersion : rows) {
        const auto found = storedOfKeyword.constFind(QString::fromStdString(dispersion.keyword));
        if (found == storedOfKeyword.cend())
            continue;
        model->setStoredCell(*found, rangeColumn, toCell(dispersion.range));
        model->setStoredCell(*found, dpColumn, toCell(dispersion.dp));
    }
    model->cellsChanged(rangeColumn, dpColumn);
    // A table sorted by Range or DP puts the new values in their places.
    if (table->isSortingEnabled())
        model->sort(table->horizontalHeader()->sortIndicatorSection(), table->horizontalHeader()->sortIndicatorOrder());
}

void ResultTables::beginResults()
{
    emptyTable(m_results);
    m_fileKeywords->resultModel()->truncateColumns(2);
    emptyTable(m_fileKeywords);
    resultsRankStore.clear();
    m_rankRowOfResult.clear();
    emptyTable(m_keywords);
}

void ResultTables::finishResults()
{
    for (CopyContentsTableWidget* table : {m_results, m_fileKeywords, m_keywords}) {
        // The last batch first: a table without a sort indicator sorts nothing and would not show it.
        table->resultModel()->flush();
        table->setSortingEnabled(true);
        table->resizeColumnsToContents();
    }
}

void ResultTables::clear()
{
    for (CopyContentsTableWidget* table : {m_results, m_fileKeywords, m_keywords})
        emptyTable(table);
    if (m_negativeKeywords)
        emptyTable(m_negativeKeywords);
    resultsRankStore.clear();
    m_rankRowOfResult.clear();
}

void ResultTables::customSort(int column)
{
    const Qt::SortOrder order = rankHeader->sortIndicatorOrder();
    ResultTableModel* results = m_results->resultModel();
    ResultTableModel* fileKeywords = m_fileKeywords->resultModel();
    results->flush();
    fileKeywords->flush();
    // A click that moves the indicator arrives twice, through both header signals, the ranking
    // table sorted in between; the Rank values do not depend on that order, so the second finds
    // the file-keywords table as the first left it.
    const LinkedSort wanted {column, order, results->contentSerial(), fileKeywords->layoutSerial()};
    if (wanted == m_lastLinkedSort)
        return;

    // The values go into the Rank cells first, and the table is then sorted once, stably, so that
    // rows with equal values keep their previous order.
    for (int row = 0; row < results->rowCount(); ++row) {
        const int stored = results->storedRowOf(row);
        const Cell cell = results->storedCell(stored, column);
        if (results->storedCell(stored, 0).kind == Cell::Kind::Absent || cell.kind == Cell::Kind::Absent)
            continue;
        int rankRow = static_cast<std::size_t>(stored) < m_rankRowOfResult.size()
            ? m_rankRowOfResult[static_cast<std::size_t>(stored)]
            : -1;
        if (rankRow < 0)
            rankRow = resultsRankStore.value(results->index(row, 0).data(ResultTableModel::RankKeyRole).toString(), -1);
        if (rankRow < 0)
            continue;
        // Texts belong to the model that holds them; the only text column is File, and the file's
        // row in the file-keywords table holds the same name.
        fileKeywords->setStoredCell(rankRow, 1,
                                    cell.kind == Cell::Kind::Text ? fileKeywords->storedCell(rankRow, 0) : cell);
    }
    fileKeywords->sort(1, order);
    // The sort is done: the indicator only shows it, whether the table sorts on clicks or not.
    QHeaderView* header = m_fileKeywords->horizontalHeader();
    {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(1, order);
    }
    header->viewport()->update();
    m_lastLinkedSort = {column, order, results->contentSerial(), fileKeywords->layoutSerial()};
}

zz::SortSection ResultTables::sortSection() const
{
    // The keyword table's first columns are the sort keys in their order; no indicator (-1) sorts by
    // keyword.
    const auto& sortSections = zz::SORT_SECTIONS.entries;
    const int section = std::clamp(m_keywordSortSection, 0, static_cast<int>(sortSections.size()) - 1);
    return sortSections[static_cast<std::size_t>(section)].value;
}

void ResultTables::setSortKey(zz::SortSection section, Qt::SortOrder order)
{
    // The indicator is what the user sees of the sort key; the key is set as well, for the case
    // where the indicator already stands there and says nothing.
    m_keywords->horizontalHeader()->setSortIndicator(static_cast<int>(section), order);
    m_keywordSortSection = static_cast<int>(section);
    m_keywordSortOrder = order;
}

void ResultTables::selectKeyword(const QString& keyword)
{
    for (int row = 0; row < m_keywords->rowCount(); ++row) {
        if (m_keywords->hasCell(row, 0) && m_keywords->cellText(row, 0) == keyword) {
            m_keywords->setCurrentCell(row, 0);
            m_keywords->scrollTo(m_keywords->model()->index(row, 0));
            return;
        }
    }
}

bool ResultTables::hasRows() const
{
    return m_results->rowCount() > 0 || m_fileKeywords->rowCount() > 0 || m_keywords->rowCount() > 0;
}

int ResultTables::keywordCount() const
{
    return m_keywords->rowCount();
}

int ResultTables::rankingCount() const
{
    return m_results->rowCount();
}

QString ResultTables::currentKeyword() const
{
    int row = m_keywords->currentRow();
    if (row < 0 || !m_keywords->hasCell(row, 0))
        row = 0;
    return m_keywords->hasCell(row, 0) ? m_keywords->cellText(row, 0) : QString();
}

QList<ResultTables::RankedFile> ResultTables::ranking(QString* measure) const
{
    int column = rankHeader->sortIndicatorSection();
    if (column < 1 || column >= m_results->columnCount())
        column = RESULT_DEFAULT_COLUMN;
    if (measure != nullptr)
        *measure = m_results->headerText(column);
    QList<RankedFile> files;
    // The model holds the rows in the order shown.
    for (int row = 0; row < m_results->rowCount(); ++row) {
        if (!m_results->hasCell(row, 0))
            continue;
        RankedFile file {m_results->cellText(row, 0), m_results->cellData(row, 0, Qt::UserRole).toString(),
                         std::nullopt};
        if (const QVariant value = m_results->cellData(row, column); value.isValid())
            file.value = value.toDouble();
        files << file;
    }
    return files;
}

QList<ResultTables::KeywordMeasures> ResultTables::keywordMeasures() const
{
    QList<KeywordMeasures> measures;
    for (int row = 0; row < m_keywords->rowCount(); ++row) {
        if (!m_keywords->hasCell(row, 0) || !m_keywords->hasCell(row, KEYWORD_KEYNESS_COLUMN)
            || !m_keywords->hasCell(row, KEYWORD_EFFECT_COLUMN))
            continue;
        measures.append({m_keywords->cellText(row, 0), m_keywords->cellData(row, KEYWORD_KEYNESS_COLUMN).toDouble(),
                         m_keywords->cellData(row, KEYWORD_EFFECT_COLUMN).toDouble()});
    }
    return measures;
}

std::vector<zz::ExportTable> ResultTables::exportTables() const
{
    std::vector<zz::ExportTable> tables;
    tables.push_back(exportTable(m_results, "Ranking"));
    tables.push_back(exportTable(m_fileKeywords, "File keywords"));
    tables.push_back(exportTable(m_keywords, "Keywords"));
    return tables;
}
