// The main window's analysis controller: the result tables, the start checks and settings, the
// worker's signals turned into progress and rows, the linked sort, Stop, Clear and Close, and the
// concordance of the keyword chosen in a table.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "WorkThread.h"
#include "helpers/ChartsWindow.h"
#include "helpers/ConcordancePanel.h"
#include "helpers/ListWidgetDragDrop.h"
#include "text/Tokenizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <algorithm>
#include <optional>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// The file-keywords table's first keyword, after File and the hidden Rank.
constexpr int FILE_KEYWORDS_FIRST_KEY_COLUMN = 2;
// The columns that follow the keyword table's sort keys, and the ranking table's last two.
constexpr int KEYWORD_RANGE_COLUMN = 4;
constexpr int KEYWORD_DP_COLUMN = 5;
constexpr int RESULT_RAREFIED_KEY_TYPES_COLUMN = 7;
constexpr int RESULT_RAREFIED_TYPES_COLUMN = 8;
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

void setHeaders(CopyContentsTableWidget* table, const QStringList& labels, const QList<Qt::Alignment>& alignments)
{
    table->resultModel()->setColumns(labels, alignments);
}

// Read-only, sorting on; the caller sets the starting sort indicator and sizes the columns after.
void makeReadOnlySorted(CopyContentsTableWidget* table)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
}

// The value of the item chosen in a setting's option list, from its item data.
template <class E>
E chosenSetting(const QComboBox* combo)
{
    return static_cast<E>(combo->currentData().toInt());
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

std::vector<std::string> toStdStrings(const QStringList& texts)
{
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const QString& text : texts)
        out.push_back(text.toStdString());
    return out;
}

// Empties a table's rows and turns its sorting off until the end of the next run.
void emptyTable(CopyContentsTableWidget* table)
{
    table->resultModel()->clearRows();
    table->setSortingEnabled(false);
}

} // namespace

void MainWindow::setupResultsTable()
{
    setHeaders(tableWidgetResults,
               {u"File"_s, u"KeyTypes"_s, u"KeyTokens"_s, u"NormKeyTypes"_s, u"NormKeyTokens"_s, u"AllTypes"_s,
                u"AllTokens"_s, u"RarefiedKeyTypes"_s, u"RarefiedTypes"_s},
               {LEFT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT});
    makeReadOnlySorted(tableWidgetResults);
    rankHeader->setSortIndicator(3, Qt::DescendingOrder);
    tableWidgetResults->resizeColumnsToContents();
    connect(tableWidgetResults, &CopyContentsTableWidget::cellClicked, tableWidgetResults,
            &CopyContentsTableWidget::fileNameClicked);
}

void MainWindow::setupFileKeywordsTable()
{
    setHeaders(tableWidgetFileKeywords, {u"File"_s, u"Rank"_s, u"Keywords"_s}, {LEFT, LEFT, LEFT});
    tableWidgetFileKeywords->setColumnHidden(1, true);
    makeReadOnlySorted(tableWidgetFileKeywords);
    tableWidgetFileKeywords->resizeColumnsToContents();
    connect(tableWidgetFileKeywords, &CopyContentsTableWidget::cellClicked, tableWidgetFileKeywords,
            &CopyContentsTableWidget::fileNameClicked);
}

void MainWindow::setupKeywordsTable()
{
    setHeaders(tableWidgetKeywords, {u"Keyword"_s, u"Freq"_s, u"Keyness"_s, u"Effect"_s, u"Range"_s, u"DP"_s},
               {LEFT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT});
    tableWidgetKeywords->setItemDelegateForColumn(KEYWORD_DP_COLUMN,
                                                  new DecimalsDelegate(DP_DECIMALS, tableWidgetKeywords));
    makeReadOnlySorted(tableWidgetKeywords);
    QHeaderView* header = tableWidgetKeywords->horizontalHeader();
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
    tableWidgetKeywords->resizeColumnsToContents();
}

void MainWindow::setupConcordance()
{
    concordanceDock = new QDockWidget(u"Concordance"_s, this);
    concordanceDock->setObjectName(u"concordanceDock"_s);
    concordancePanel = new ConcordancePanel(concordanceDock);
    concordanceDock->setWidget(concordancePanel);
    addDockWidget(Qt::BottomDockWidgetArea, concordanceDock);
    concordanceDock->hide();
    // A double-clicked line opens its file's text at that occurrence.
    connect(concordancePanel, &ConcordancePanel::openHit, this, &MainWindow::showTextAt);
    connect(tableWidgetKeywords, &CopyContentsTableWidget::currentCellChanged, this, [this](int row) {
        if (tableWidgetKeywords->hasCell(row, 0))
            showConcordance(tableWidgetKeywords->cellText(row, 0));
    });
    // A click on the File column opens the file instead.
    connect(tableWidgetFileKeywords, &CopyContentsTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (column < FILE_KEYWORDS_FIRST_KEY_COLUMN)
            return;
        if (tableWidgetFileKeywords->hasCell(row, column))
            showConcordance(tableWidgetFileKeywords->cellText(row, column));
    });
}

void MainWindow::showConcordance(const QString& keyword)
{
    // While a run is in progress its tables are half full and lastRunSettings is already the new
    // run's.
    if (workThread != nullptr || keyword.isEmpty())
        return;
    if (!lastRunSettingsKnown) {
        statusbar->showMessage(needsManifestMessage(u"The concordance"_s));
        return;
    }
    if (lastRunSettings.tarFilenames.empty())
        return;
    concordanceDock->show();
    concordancePanel->search(lastRunSettings, keyword);
}

zz::AnalysisSettings MainWindow::analysisSettings() const
{
    // The keyword table's first columns are the sort keys in their order; no indicator (-1) sorts by
    // keyword.
    const auto& sortSections = zz::SORT_SECTIONS.entries;
    const int section = std::clamp(m_keywordSortSection, 0, static_cast<int>(sortSections.size()) - 1);

    zz::AnalysisSettings settings;
    settings.tabIndex = static_cast<zz::AnalysisMode>(tabWidget->currentIndex());
    settings.tarFilenames = toStdStrings(listWidgetTarCorpus->getFileNames());
    settings.refFilenames = toStdStrings(listWidgetRefCorpus->getFileNames());
    settings.keywordFilenames = toStdStrings(listWidgetKeywordCorpus->getFileNames());
    settings.keyness_measure = chosenSetting<zz::KeynessMeasure>(comboBoxKeynessMeasure);
    settings.threshold = chosenSetting<zz::KeynessThreshold>(comboBoxKeynessThreshold);
    settings.effect_measure = chosenSetting<zz::EffectMeasure>(comboBoxEffectMeasure);
    settings.cutoff = spinBoxEffectCutOff->value();
    settings.normValue = spinBoxNormValue->value();
    settings.ignoreCase = checkBoxIgnoreCase->isChecked();
    settings.tokenDef = plainTextEditTokenDefinition->toPlainText().toStdString();
    settings.useTarCorpusList = radioButtonTarCorpusList->isChecked();
    settings.useRefCorpusList = radioButtonRefCorpusList->isChecked();
    settings.useTarFilesSep = checkBoxTarFilesSep->isChecked();
    settings.sort_section = sortSections[static_cast<std::size_t>(section)].value;
    settings.reverse_order = m_keywordSortOrder == Qt::DescendingOrder;
    settings.minRange = spinBoxMinRange->value();
    if (checkBoxMinEffect->isChecked())
        settings.minEffect = doubleSpinBoxMinEffect->value();
    settings.stopListFilenames = toStdStrings(stopListFilenames);
    settings.rarefySample = spinBoxRarefySample->value();
    settings.loggerKeywordsFile = loggerKeywordsFile.toStdString();
    settings.loggerFileKeywordsFile = loggerFileKeywordsFile.toStdString();
    settings.loggerStatsFile = loggerStatsFile.toStdString();
    settings.loggerDispersionFile = loggerDispersionFile.toStdString();
    settings.loggerRarefiedFile = loggerRarefiedFile.toStdString();
    settings.loggerRunFile = loggerRunFile.toStdString();
    return settings;
}

WorkThread* MainWindow::createWorkThread(const zz::AnalysisSettings& settings)
{
    return new WorkThread(settings, this);
}

void MainWindow::startProcessing()
{
    statusbar->clearMessage();

    // A worker that has ended but whose finished slot is still queued counts as running: a second
    // worker now would be released by the first one's finished slot.
    if (workThread != nullptr) {
        statusbar->showMessage(u"Processing is already running."_s);
        return;
    }
    const QString tokenDef = plainTextEditTokenDefinition->toPlainText();
    // The engine's own compile, so that what passes here is what the run tokenises with.
    if (zz::Tokenizer::validate(tokenDef.toStdString())) {
        statusbar->showMessage(u"The token defintion is not valid regex."_s);
        return;
    }
    const auto page = static_cast<zz::AnalysisMode>(tabWidget->currentIndex());
    const bool referencePage = page == zz::AnalysisMode::ReferenceCorpus;
    const bool keywordPage = page == zz::AnalysisMode::KeywordList;
    const bool noTarget = listWidgetTarCorpus->getFileCount() == 0;
    const bool noReference = listWidgetRefCorpus->getFileCount() == 0;
    const bool noKeywords = listWidgetKeywordCorpus->getFileCount() == 0;
    QString problem;
    if (referencePage && noTarget && noReference)
        problem = u"No target or reference files loaded."_s;
    else if (keywordPage && noTarget && noKeywords)
        problem = u"No target or keyword files loaded."_s;
    else if (noTarget)
        problem = u"No target files loaded."_s;
    else if (referencePage && noReference)
        problem = u"No reference files loaded."_s;
    else if (keywordPage && noKeywords)
        problem = u"No keyword files loaded."_s;
    else if (tokenDef.isEmpty())
        problem = u"No token definition given."_s;
    if (!problem.isEmpty()) {
        criticalBox(problem);
        return;
    }

    progressBar->setValue(0);
    const zz::AnalysisSettings settings = analysisSettings();
    lastRunSettings = settings;
    lastRunSettingsKnown = true;
    ++m_resultsSerial; // the run takes the tables and the status bar over
    lastRunTotals = {};
    lastRunKeywords.clear();
    m_runKeywordList = settings.tabIndex == zz::AnalysisMode::KeywordList;
    m_runFailed = false;
    m_runStopped = false;
    selectionCounts.reset();
    workThread = createWorkThread(settings);
    connect(workThread, &QThread::started, this, &MainWindow::threadStarted);
    connect(workThread, &QThread::finished, this, &MainWindow::threadFinished);
    connect(workThread, &WorkThread::progressTotal, this, &MainWindow::setProgressTotal);
    connect(workThread, &WorkThread::processed, this, &MainWindow::fileProcessed);
    connect(workThread, &WorkThread::totalled, this, &MainWindow::showTotals);
    connect(workThread, &WorkThread::selected, this, &MainWindow::showSelection);
    connect(workThread, &WorkThread::ranked, this, &MainWindow::showRanks);
    connect(workThread, &WorkThread::filekeyed, this, &MainWindow::showFileKeywords);
    connect(workThread, &WorkThread::keyed, this, &MainWindow::showKeywords);
    connect(workThread, &WorkThread::dispersed, this, &MainWindow::showDispersion);
    connect(workThread, &WorkThread::errored, this, &MainWindow::threadErrored);
    connect(workThread, &WorkThread::warned, this, &MainWindow::showWarning);
    runWarnings.clear();
    numberOfFiles = 0; // until the worker announces it, before its first file
    processedFiles = 0;
    workThread->start();
}

void MainWindow::stopProcessing()
{
    if (workThread == nullptr || !workThread->isRunning())
        return;
    statusbar->showMessage(u"Stopping processing..."_s);
    m_runStopped = true;
    workThread->mystop();
}

void MainWindow::clear_tables()
{
    for (CopyContentsTableWidget* table : {tableWidgetResults, tableWidgetFileKeywords, tableWidgetKeywords})
        emptyTable(table);
    resultsRankStore.clear();
    m_rankRowOfResult.clear();
    lastRunKeywords.clear();
    updateExportActions();
    updateCharts();
}

void MainWindow::beginResults()
{
    emptyTable(tableWidgetResults);
    tableWidgetFileKeywords->resultModel()->truncateColumns(2);
    emptyTable(tableWidgetFileKeywords);
    resultsRankStore.clear();
    m_rankRowOfResult.clear();
    emptyTable(tableWidgetKeywords);
}

void MainWindow::finishResults()
{
    for (CopyContentsTableWidget* table : {tableWidgetResults, tableWidgetFileKeywords, tableWidgetKeywords}) {
        // The last batch first: a table without a sort indicator sorts nothing and would not show it.
        table->resultModel()->flush();
        table->setSortingEnabled(true);
        table->resizeColumnsToContents();
    }
}

void MainWindow::threadStarted()
{
    pushButtonStart->setEnabled(false);
    progressBar->setValue(0);
    beginResults();
    pushButtonStop->setEnabled(true);
    updateTextViewActions();
    updateExportActions();
    updateCharts();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::threadFinished()
{
    QApplication::restoreOverrideCursor();
    statusbar->clearMessage();
    // A stopped run reports counts of whatever it had read, which account for no keyword list.
    if (selectionCounts && !m_runFailed && !m_runStopped)
        statusbar->showMessage(QString::fromStdString(zz::describeSelection(*selectionCounts, m_runKeywordList)));
    selectionCounts.reset();
    // A warning about the inputs matters more than the account of the keyword list.
    if (!runWarnings.isEmpty() && !m_runFailed)
        statusbar->showMessage(u"Warning: "_s + runWarnings.join(u' '));
    finishResults();
    progressBar->setValue(100);
    pushButtonStop->setEnabled(false);
    pushButtonStart->setEnabled(true);
    // The thread may still be returning from run(): deleteLater, and the worker's own destructor
    // waits for it.
    if (workThread != nullptr) {
        workThread->deleteLater();
        workThread = nullptr;
    }
    updateTextViewActions();
    updateExportActions();
    updateCharts();
}

void MainWindow::showWarning(const QString& text)
{
    runWarnings << text;
}

void MainWindow::setProgressTotal(qint64 files)
{
    numberOfFiles = files;
}

void MainWindow::fileProcessed(const QString& /*path*/)
{
    ++processedFiles;
    if (numberOfFiles <= 0)
        return;
    // Integer arithmetic: the exact integer part, where a double quotient can land just below it.
    const qint64 percent = processedFiles * 100 / numberOfFiles;
    progressBar->setValue(static_cast<int>(std::min<qint64>(percent, 100)));
}

void MainWindow::showTotals(const zz::CorpusTotals& totals)
{
    lastRunTotals = totals;
}

void MainWindow::showSelection(const zz::KeywordSelectionCounts& counts)
{
    selectionCounts = counts;
}

void MainWindow::showRanks(const zz::FileRankRow& row)
{
    addResultRow(tableWidgetResults, row);
}

void MainWindow::showFileKeywords(const zz::FileKeywordsRow& row)
{
    addFileKeywordRow(tableWidgetFileKeywords, row);
}

void MainWindow::showKeywords(const zz::KeywordRow& row)
{
    lastRunKeywords.push_back(row);
    addKeywordRow(tableWidgetKeywords, row);
}

void MainWindow::showDispersion(const std::vector<zz::KeywordDispersion>& rows)
{
    ResultTableModel* model = tableWidgetKeywords->resultModel();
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
        model->setStoredCell(*found, KEYWORD_RANGE_COLUMN, toCell(dispersion.range));
        model->setStoredCell(*found, KEYWORD_DP_COLUMN, toCell(dispersion.dp));
    }
    model->cellsChanged(KEYWORD_RANGE_COLUMN, KEYWORD_DP_COLUMN);
    // A table sorted by Range or DP puts the new values in their places.
    if (tableWidgetKeywords->isSortingEnabled())
        model->sort(tableWidgetKeywords->horizontalHeader()->sortIndicatorSection(),
                    tableWidgetKeywords->horizontalHeader()->sortIndicatorOrder());
}

void MainWindow::threadErrored(const QString& message)
{
    m_runFailed = true;
    statusbar->showMessage(u"Processing failed."_s);
    criticalBox(message);
}

void MainWindow::addResultRow(CopyContentsTableWidget* table, const zz::FileRankRow& row)
{
    ResultTableModel* model = table->resultModel();
    const QString path = QString::fromStdString(row.file.path);
    const int stored
        = model->appendRow({model->uniqueTextCell(row.file.baseName), toCell(row.keyTypes), toCell(row.keyTokens),
                            toCell(row.normKeyTypes), toCell(row.normKeyTokens), toCell(row.allTypes),
                            toCell(row.allTokens), toCell(row.rarefiedKeyTypes), toCell(row.rarefiedTypes)},
                           path);
    // The file's row in the file-keywords table, which arrived first, found once here rather than
    // at every linked sort.
    if (table == tableWidgetResults && static_cast<std::size_t>(stored) == m_rankRowOfResult.size())
        m_rankRowOfResult.push_back(resultsRankStore.value(path.isEmpty() ? u"#%1"_s.arg(stored) : path, -1));
}

void MainWindow::addFileKeywordRow(CopyContentsTableWidget* table, const zz::FileKeywordsRow& row)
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
    cells.push_back(model->uniqueTextCell(row.file.baseName));
    // The Rank cell starts at 0; the linked sort gives it the results' values.
    cells.push_back(Cell::ofInteger(0));
    for (const std::string& keyword : row.keywords)
        cells.push_back(model->textCell(keyword));
    const QString path = QString::fromStdString(row.file.path);
    const int stored = model->appendRow(cells, path);

    // Keyed by the full path: two target files of the same name in different folders each keep
    // their own Rank cell. A row without a path is keyed by its place in the order of arrival,
    // which the results table shares.
    resultsRankStore.insert(path.isEmpty() ? u"#%1"_s.arg(stored) : path, stored);
}

void MainWindow::addKeywordRow(CopyContentsTableWidget* table, const zz::KeywordRow& row)
{
    ResultTableModel* model = table->resultModel();
    // Range and DP stay without a cell until the dispersion arrives.
    model->appendRow(
        {model->textCell(row.keyword), toCell(row.freq), toCell(row.keyness), toCell(row.effect), Cell {}, Cell {}});
}

void MainWindow::customSort(int column)
{
    const Qt::SortOrder order = rankHeader->sortIndicatorOrder();
    ResultTableModel* results = tableWidgetResults->resultModel();
    ResultTableModel* fileKeywords = tableWidgetFileKeywords->resultModel();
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
    QHeaderView* header = tableWidgetFileKeywords->horizontalHeader();
    {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(1, order);
    }
    header->viewport()->update();
    m_lastLinkedSort = {column, order, results->contentSerial(), fileKeywords->layoutSerial()};
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (workThread != nullptr && workThread->isRunning()) {
        statusbar->showMessage(u"Stopping processing before exit..."_s);
        m_runStopped = true;
        workThread->mystop();
        workThread->wait();
    }
    // The charts belong to this window's results; they do not stay behind on their own.
    chartsWindow->close();
    saveSettings();
    event->accept();
}
