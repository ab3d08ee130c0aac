/*
 * Runs one analysis at a time in a worker thread and carries its reports to the result tables, the
 * shared results record, the progress bar and the status bar. A start checks the settings, takes
 * the log folder's lock, resets the state of the last run and connects the worker before starting
 * it. Rows are then passed on as they arrive, and the finished slot returns everything to idle,
 * whether the run was completed, stopped or failed. The worker pointer is non-null from the start
 * until that slot, and a second start is refused meanwhile.
 */
#include "run/RunController.h"

#include "corpus/CorpusFiles.h"
#include "logs/LogFolderLock.h"
#include "results/ResultTables.h"
#include "results/ShownResults.h"
#include "text/Tokenizer.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

RunController::RunController(Needs needs, QPushButton* start, QPushButton* stop, QProgressBar* progressBar,
                             QObject* parent)
    : QObject(parent)
    , m_needs(std::move(needs))
    , m_start(start)
    , m_stop(stop)
    , m_progressBar(progressBar)
{
    m_progressBar->setValue(0);
    connect(m_start, &QPushButton::clicked, this, &RunController::startProcessing);
    connect(m_stop, &QPushButton::clicked, this, &RunController::stopProcessing);
}

void RunController::startProcessing()
{
    QStatusBar* statusbar = m_needs.statusbar;
    statusbar->clearMessage();

    // A worker that has ended but whose finished slot is still queued counts as running: a second
    // worker now would be released by the first one's finished slot.
    if (workThread != nullptr) {
        statusbar->showMessage(u"Processing is already running."_s);
        return;
    }
    zz::AnalysisSettings settings = m_needs.settings();
    // The engine's own compile, so that what passes here is what the run tokenises with. Unicode
    // words do not use the definition.
    const bool byDefinition = settings.words == zz::WordMode::RegularExpression;
    // The definition is compiled in both word modes, but a bad one stops the run only when the
    // words are made by it.
    if (const std::optional<std::string> reason = zz::Tokenizer::validate(settings.tokenDef); reason && byDefinition) {
        // The sentence users know, then what the engine found and where.
        statusbar->showMessage(u"The token defintion is not valid regex. %1"_s.arg(QString::fromStdString(*reason)));
        return;
    }
    const bool referencePage = settings.tabIndex == zz::AnalysisMode::ReferenceCorpus;
    const bool keywordPage = settings.tabIndex == zz::AnalysisMode::KeywordList;
    const bool noTarget = settings.tarFilenames.empty();
    const bool noReference = settings.refFilenames.empty();
    const bool noKeywords = settings.keywordFilenames.empty();
    // The first match wins, so the cases with two lists missing stand before those with one. A
    // reference run without targets but with reference files gets "No target files loaded."; the
    // token definition is looked at only when the files are in order.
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
    else if (byDefinition && settings.tokenDef.empty())
        problem = u"No token definition given."_s;
    if (!problem.isEmpty()) {
        m_needs.criticalBox(problem);
        return;
    }
    // The question is put only if a confirm callback was given; without one the run goes ahead.
    // Declining leaves the results on show untouched, because nothing has been reset yet.
    if (const std::optional<std::string> warning = zz::Tokenizer::whitespaceWarning(settings.tokenDef);
        warning && byDefinition && m_needs.confirm && !m_needs.confirm(QString::fromStdString(*warning)))
        return;

    // One run per log folder, across windows and the batch tool: taken before any log is emptied,
    // held until the worker has finished.
    zz::Result<zz::LogFolderLock> lock
        = zz::LogFolderLock::take(zz::utf8FromPath(zz::pathFromUtf8(settings.loggerStatsFile).parent_path()));
    // A refused lock also returns before any reset, so the previous results and their settings
    // stay valid.
    if (!lock) {
        m_needs.criticalBox(QString::fromStdString(lock.error().description));
        return;
    }
    // Moved into a member because the lock has to outlive this function; threadFinished releases
    // it.
    m_logFolderLock.emplace(std::move(*lock));

    m_progressBar->setValue(0);
    ShownResults& shown = *m_needs.shown;
    // From here on the record describes the new run, although the old rows stay in the tables
    // until threadStarted empties them.
    shown.lastRunSettings = settings;
    shown.lastRunSettingsKnown = true;
    shown.takeOver(); // the run takes the tables and the status bar over
    shown.lastRunTotals = {};
    shown.lastRunKeywords.clear();
    m_runKeywordList = settings.tabIndex == zz::AnalysisMode::KeywordList;
    m_runFailed = false;
    m_runStopped = false;
    selectionCounts.reset();
    // Rows take their shown names from this list as they are added, so it has to be in place
    // before the worker reports any.
    m_needs.tables->nameFiles(settings.tarFilenames);
    workThread = m_needs.makeWorker(settings);
    shown.running = true;
    // All connections are made before start, so no report is lost. This object lives in the GUI
    // thread, so signals emitted in the worker's thread are queued and the slots may touch
    // widgets.
    connect(workThread, &QThread::started, this, &RunController::threadStarted);
    connect(workThread, &QThread::finished, this, &RunController::threadFinished);
    connect(workThread, &WorkThread::progressTotal, this, &RunController::setProgressTotal);
    connect(workThread, &WorkThread::processed, this, &RunController::fileProcessed);
    connect(workThread, &WorkThread::totalled, this, &RunController::showTotals);
    connect(workThread, &WorkThread::selected, this, &RunController::showSelection);
    connect(workThread, &WorkThread::ranked, this, &RunController::showRanks);
    connect(workThread, &WorkThread::filekeyed, this, &RunController::showFileKeywords);
    connect(workThread, &WorkThread::keyed, this, &RunController::showKeywords);
    connect(workThread, &WorkThread::dispersed, this, &RunController::showDispersion);
    connect(workThread, &WorkThread::negativeKeyed, m_needs.tables, &ResultTables::showNegativeKeywords);
    connect(workThread, &WorkThread::negativeDispersed, m_needs.tables, &ResultTables::addNegativeDispersion);
    connect(workThread, &WorkThread::errored, this, &RunController::threadErrored);
    connect(workThread, &WorkThread::warned, this, &RunController::showWarning);
    connect(workThread, &WorkThread::leftOut, this, &RunController::fileLeftOut);
    runWarnings.clear();
    leftOutFiles.clear();
    numberOfFiles = 0; // until the worker announces it, before its first file
    processedFiles = 0;
    workThread->start();
}

void RunController::stopProcessing()
{
    // A worker that has already ended is left alone: its run was completed, and marking it as
    // stopped would suppress the account of its keyword list.
    if (workThread == nullptr || !workThread->isRunning())
        return;
    m_needs.statusbar->showMessage(u"Stopping processing..."_s);
    m_runStopped = true;
    // Only asks the worker to stop. The buttons, the cursor and the lock are put back by
    // threadFinished once the thread has ended.
    workThread->mystop();
}

// Blocks the GUI thread until the worker has ended. Reports and the finished slot queued meanwhile
// run only when control returns to the event loop, so workThread is still set when this returns.
void RunController::stopAndWait(bool closing)
{
    if (workThread == nullptr)
        return;
    if (closing) {
        if (!workThread->isRunning())
            return;
        m_needs.statusbar->showMessage(u"Stopping processing before exit..."_s);
        m_runStopped = true;
    }
    workThread->mystop();
    workThread->wait();
}

void RunController::threadStarted()
{
    m_start->setEnabled(false);
    m_progressBar->setValue(0);
    // Queued signals arrive in the order they were emitted, and started comes before anything
    // run() reports, so the tables are emptied before the first row is added.
    m_needs.tables->beginResults();
    m_stop->setEnabled(true);
    m_needs.shown->announceReplacement();
    m_needs.shown->announceChange();
    // Override cursors form a stack, so this call needs exactly one restore, which threadFinished
    // makes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void RunController::threadFinished()
{
    QStatusBar* statusbar = m_needs.statusbar;
    QApplication::restoreOverrideCursor();
    statusbar->clearMessage();
    // A stopped run reports counts of whatever it had read, which account for no keyword list.
    if (selectionCounts && !m_runFailed && !m_runStopped)
        statusbar->showMessage(QString::fromStdString(zz::describeSelection(*selectionCounts, m_runKeywordList)));
    selectionCounts.reset();
    // A warning about the inputs matters more than the account of the keyword list.
    if (!runWarnings.isEmpty() && !m_runFailed)
        statusbar->showMessage(u"Warning: "_s + runWarnings.join(u' '));
    // Sorting was off while rows arrived, so it is turned on again here, before the change is
    // announced to features that read the tables.
    m_needs.tables->finishResults();
    m_progressBar->setValue(100);
    m_stop->setEnabled(false);
    m_start->setEnabled(true);
    // The thread may still be returning from run(): deleteLater, and the worker's own destructor
    // waits for it.
    if (workThread != nullptr) {
        // Clearing the pointer is what allows the next start.
        workThread->deleteLater();
        workThread = nullptr;
    }
    m_logFolderLock.reset();
    // Set before the announcement because listeners read it: ResultsExport would otherwise find a
    // run in progress and keep its entries disabled.
    m_needs.shown->running = false;
    m_needs.shown->announceChange();
    // Comes last, when the controls, the lock and the record are already idle. One arg call fills
    // both places, so a path containing "%1" is shown as it is.
    if (!leftOutFiles.isEmpty() && m_needs.report)
        m_needs.report(u"Files Left Out"_s,
                       u"%1 file(s) could not be read or decoded and were left out of the run; the results describe "
                       "the files read.\n\n%2"_s.arg(QString::number(leftOutFiles.size()), leftOutFiles.join(u'\n')));
}

void RunController::fileLeftOut(const QString& path, const QString& reason)
{
    leftOutFiles << path + u": "_s + reason;
}

void RunController::showWarning(const QString& text)
{
    // Collected for threadFinished, which clears the status bar first and then shows the warnings
    // joined in one line.
    runWarnings << text;
}

void RunController::setProgressTotal(qint64 files)
{
    numberOfFiles = files;
}

void RunController::fileProcessed(const QString& /*path*/)
{
    // Counted even while the total is unknown; the bar then stays where it is, which also avoids a
    // division by zero.
    ++processedFiles;
    if (numberOfFiles <= 0)
        return;
    // Integer arithmetic: the exact integer part, where a double quotient can land just below it.
    const qint64 percent = processedFiles * 100 / numberOfFiles;
    // With 5 of 8 files done, 500 / 8 gives 62. The cap keeps the bar at 100 if more files are
    // reported than were announced.
    m_progressBar->setValue(static_cast<int>(std::min<qint64>(percent, 100)));
}

void RunController::showTotals(const zz::CorpusTotals& totals)
{
    // Only stored: totalsText stays empty while the run is in progress, so the totals can be shown
    // after threadFinished announces the change.
    m_needs.shown->lastRunTotals = totals;
}

void RunController::showSelection(const zz::KeywordSelectionCounts& counts)
{
    // Kept until the end, because only then is it known whether the run failed or was stopped and
    // the counts may be shown.
    selectionCounts = counts;
}

void RunController::showRanks(const zz::FileRankRow& row)
{
    m_needs.tables->addRank(row);
}

void RunController::showFileKeywords(const zz::FileKeywordsRow& row)
{
    m_needs.tables->addFileKeywords(row);
}

void RunController::showKeywords(const zz::KeywordRow& row)
{
    // The record keeps the rows in the order reported, whatever the user later sorts the table by.
    m_needs.shown->lastRunKeywords.push_back(row);
    m_needs.tables->addKeyword(row);
}

void RunController::showDispersion(const std::vector<zz::KeywordDispersion>& rows)
{
    // Values are matched to rows by keyword text, so the keywords have to be in the table before
    // this arrives; those without a row are passed over.
    m_needs.tables->addDispersion(rows);
}

void RunController::threadErrored(const QString& message)
{
    // Set before the box opens: if the box runs an event loop, threadFinished can be called while
    // it is still open and must already see the failure.
    m_runFailed = true;
    m_needs.statusbar->showMessage(u"Processing failed."_s);
    m_needs.criticalBox(message);
}
