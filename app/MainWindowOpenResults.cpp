// The main window's File > Open Results...: a run's logs read back from their folder into the three
// tables, the recorded settings back into the widgets, and the run's inputs checked for changes.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "helpers/ListWidgetDragDrop.h"
#include "logs/ResultLogs.h"
#include "manifest/RunManifest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSpinBox>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many changed inputs the status bar names before "and N more".
constexpr int NAMED_INPUTS = 3;

QStringList toQStrings(const std::vector<std::string>& texts)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        out << QString::fromStdString(text);
    return out;
}

int clampedInt(std::int64_t value, const QSpinBox* box)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, box->minimum(), box->maximum()));
}

// "a.txt, b.txt, c.txt and 2 more"
QString namedFiles(const QStringList& paths)
{
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(paths.size(), NAMED_INPUTS); ++i)
        names << QFileInfo(paths[i]).fileName();
    QString text = names.join(u", "_s);
    if (paths.size() > NAMED_INPUTS)
        text += u" and %1 more"_s.arg(paths.size() - NAMED_INPUTS);
    return text;
}

QString inputFiles(qsizetype count)
{
    return count == 1 ? u"1 input file"_s : u"%1 input files"_s.arg(count);
}

// "2 input files changed since the run: a.txt, b.txt; 1 input file cannot be read now: c.txt"
QString changesText(const std::vector<zz::InputChange>& changes)
{
    QStringList changed, unreadable;
    for (const zz::InputChange& change : changes)
        (change.what == "unreadable" ? unreadable : changed) << QString::fromStdString(change.path);
    QStringList parts;
    if (!changed.isEmpty())
        parts << u"%1 changed since the run: %2"_s.arg(inputFiles(changed.size()), namedFiles(changed));
    if (!unreadable.isEmpty())
        parts << u"%1 cannot be read now: %2"_s.arg(inputFiles(unreadable.size()), namedFiles(unreadable));
    return parts.join(u"; "_s);
}

} // namespace

QString MainWindow::needsManifestMessage(const QString& view)
{
    return u"%1 reads the target files again, which the opened results do not name: their folder holds no run "
           "manifest (logger_run.json)."_s.arg(view);
}

MainWindow::WidgetSettings MainWindow::widgetSettingsOf(const zz::AnalysisSettings& s) const
{
    WidgetSettings w = widgetSettings();
    w.mode = s.tabIndex;
    w.keynessMeasure = s.keyness_measure;
    w.threshold = s.threshold;
    w.effectMeasure = s.effect_measure;
    w.cutoff = clampedInt(s.cutoff, spinBoxEffectCutOff);
    w.normValue = clampedInt(s.normValue, spinBoxNormValue);
    w.rarefySample = clampedInt(s.rarefySample, spinBoxRarefySample);
    w.ignoreCase = s.ignoreCase;
    w.tokenDefinition = QString::fromStdString(s.tokenDef);
    w.targetList = s.useTarCorpusList;
    w.referenceList = s.useRefCorpusList;
    w.targetFilesSeparately = s.useTarFilesSep;
    w.minRange = clampedInt(s.minRange, spinBoxMinRange);
    // Without a minimum the spin box keeps its value, as when the check mark is taken off.
    w.minEffectOn = s.minEffect.has_value();
    if (s.minEffect)
        w.minEffect = *s.minEffect;
    w.stopLists = toQStrings(s.stopListFilenames);
    w.sortSection = s.sort_section;
    w.sortOrder = s.reverse_order ? Qt::DescendingOrder : Qt::AscendingOrder;
    return w;
}

void MainWindow::openResults()
{
    if (workThread != nullptr) {
        statusbar->showMessage(u"Processing is already running."_s);
        return;
    }
    // The dialog starts where it last ended, or else in the folder this window writes its logs to.
    const QString before = loadFileIOGUI.load_directory;
    loadFileIOGUI.load_directory = m_dialogFolders.value(u"Results"_s, QFileInfo(loggerStatsFile).absolutePath());
    const QString folder = loadFileIOGUI.chooseFolder(this, u"Open Results: Choose the Folder of a Run's Logs"_s);
    loadFileIOGUI.load_directory = before;
    if (folder.isEmpty())
        return;
    m_dialogFolders.insert(u"Results"_s, folder);
    openResultsFrom(folder);
}

bool MainWindow::openResultsFrom(const QString& folder)
{
    if (workThread != nullptr) {
        statusbar->showMessage(u"Processing is already running."_s);
        return false;
    }
    // Read and checked off the GUI thread: for 100,000 target files that takes most of a second,
    // nearly all of it parsing the manifest's JSON. Filling the tables has to happen here.
    const QString cleanFolder = QDir::cleanPath(folder);
    const quint64 serial = ++m_resultsSerial; // an earlier opening or check has nothing more to say
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusbar->showMessage(u"Opening the results of %1..."_s.arg(QDir::toNativeSeparators(cleanFolder)));
    auto* watcher = new QFutureWatcher<zz::Result<zz::SavedResults>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, cleanFolder] {
        watcher->deleteLater();
        zz::Result<zz::SavedResults> read = watcher->future().takeResult();
        bool shown = false;
        // A run or a later opening has begun since: the tables are theirs now.
        if (serial == m_resultsSerial && workThread == nullptr)
            shown = showSavedResults(cleanFolder, read);
        else
            QApplication::restoreOverrideCursor();
        // Freeing a large run's rows takes a tenth of a second: on the pool, too.
        static_cast<void>(QtConcurrent::run([done = std::move(read)] {}));
        emit resultsOpened(shown);
    });
    watcher->setFuture(QtConcurrent::run([path = cleanFolder.toStdString()] { return zz::readSavedResults(path); }));
    return true;
}

bool MainWindow::showSavedResults(const QString& cleanFolder, zz::Result<zz::SavedResults>& read)
{
    // The wait cursor is openResultsFrom's; it goes before a box and after the tables are filled.
    if (!read) {
        QApplication::restoreOverrideCursor();
        statusbar->showMessage(u"Opening the results failed."_s);
        criticalBox(QString::fromStdString(read.error().message()));
        return false;
    }
    zz::SavedResults& results = *read;
    m_textViews.clear(); // views still open show the results they were opened from

    const auto logIn = [&cleanFolder](const char* name) {
        return QDir(cleanFolder).filePath(QString::fromUtf8(name)).toStdString();
    };
    if (results.manifest) {
        zz::AnalysisSettings settings = results.manifest->settings;
        settings.loggerKeywordsFile = logIn(zz::kKeywordsLogName);
        settings.loggerFileKeywordsFile = logIn(zz::kFileKeywordsLogName);
        settings.loggerStatsFile = logIn(zz::kStatsLogName);
        settings.loggerDispersionFile = logIn(zz::kDispersionLogName);
        settings.loggerRarefiedFile = logIn(zz::kRarefiedLogName);
        settings.loggerRunFile = logIn(zz::kRunManifestName);
        // The widgets first: the keyword table's sort indicator is among them, and the table is
        // then sorted by it as at the end of the run.
        applyWidgetSettings(widgetSettingsOf(settings));
        listWidgetTarCorpus->setFiles(toQStrings(settings.tarFilenames));
        if (settings.tabIndex == zz::AnalysisMode::KeywordList)
            listWidgetKeywordCorpus->setFiles(toQStrings(settings.keywordFilenames));
        else
            listWidgetRefCorpus->setFiles(toQStrings(settings.refFilenames));
        lastRunSettings = std::move(settings);
        lastRunSettingsKnown = true;
        lastRunTotals = {results.manifest->targetTokens, results.manifest->referenceTokens};
    } else {
        lastRunSettings = {};
        lastRunSettings.tabIndex
            = results.keywordList ? zz::AnalysisMode::KeywordList : zz::AnalysisMode::ReferenceCorpus;
        lastRunSettingsKnown = false;
        lastRunTotals = {};
    }

    // The rows in the order a run reports them: the keywords, then each file's keywords and
    // measures, then the dispersion.
    lastRunKeywords.clear();
    beginResults();
    for (const zz::KeywordRow& row : results.keywords)
        showKeywords(row);
    for (std::size_t i = 0; i < results.fileKeywords.size(); ++i) {
        showFileKeywords(results.fileKeywords[i]);
        if (i < results.ranks.size())
            showRanks(results.ranks[i]);
    }
    if (!results.dispersion.empty())
        showDispersion(results.dispersion);
    finishResults();
    updateTextViewActions();
    updateExportActions();
    updateCharts();
    QApplication::restoreOverrideCursor();

    QString text = u"Opened the results of %1"_s.arg(QDir::toNativeSeparators(cleanFolder));
    if (!results.manifest) {
        text += u"; without a run manifest (logger_run.json) the run's settings and target files are not known"_s;
        statusbar->showMessage(text);
        return true;
    }
    if (results.manifest->outcome == "stopped")
        text += u"; the run was stopped, so the tables hold only what it had done"_s;
    else if (results.manifest->outcome == "failed")
        text += u"; the run failed, so the tables hold only what it had done"_s;
    statusbar->showMessage(text + u"; checking the input files..."_s);

    // inputsChangedSince reads and hashes every input whose time stamp moved: off the GUI thread.
    const quint64 serial = ++m_resultsSerial;
    auto* watcher = new QFutureWatcher<std::vector<zz::InputChange>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, text] {
        watcher->deleteLater();
        // Another opening or a run has taken the status bar over since.
        if (serial != m_resultsSerial || workThread != nullptr)
            return;
        const std::vector<zz::InputChange> changes = watcher->result();
        statusbar->showMessage(changes.empty() ? text : text + u"; "_s + changesText(changes));
    });
    watcher->setFuture(QtConcurrent::run([record = *results.manifest] { return zz::inputsChangedSince(record); }));
    return true;
}
