#include "results/OpenResults.h"

#include "corpus/CorpusFiles.h"
#include "files/FileDialogs.h"
#include "manifest/RunManifest.h"
#include "results/ResultTables.h"
#include "results/ShownResults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStatusBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Open Results adds rows a batch per turn of the event loop. A batch ends after so many rows or so
// much time, whichever comes first: well below what a user notices, and few enough rows for the
// views to take in at once.
constexpr std::size_t BATCH_ROWS = 4000;
constexpr std::size_t ROWS_PER_LOOK = 256;
constexpr qint64 BATCH_MS = 50;

// How many changed inputs the status bar names before "and N more".
constexpr int NAMED_INPUTS = 3;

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

OpenResults::OpenResults(Needs needs, QObject* parent)
    : QObject(parent)
    , m_needs(std::move(needs))
{ }

void OpenResults::openResults()
{
    if (m_needs.shown->running) {
        m_needs.statusbar->showMessage(u"Processing is already running."_s);
        return;
    }
    // The dialog starts where it last ended, or else in the folder this window writes its logs to.
    const QString folder = m_needs.dialogs->chooseFolder(u"Results"_s, m_needs.logFolder,
                                                         u"Open Results: Choose the Folder of a Run's Logs"_s);
    if (!folder.isEmpty())
        openResultsFrom(folder);
}

bool OpenResults::openResultsFrom(const QString& folder)
{
    ShownResults& shown = *m_needs.shown;
    if (shown.running) {
        m_needs.statusbar->showMessage(u"Processing is already running."_s);
        return false;
    }
    // The rows of an opening still being filled in would mix with this one's, or stay half there
    // should this one fail.
    if (m_filling)
        abandonFilling(true);
    // Read and checked off the GUI thread: for 100,000 target files that takes most of a second,
    // nearly all of it parsing the manifest's JSON. Filling the tables has to happen here.
    const QString cleanFolder = QDir::cleanPath(folder);
    const quint64 serial = shown.takeOver(); // an earlier opening or check has nothing more to say
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_needs.statusbar->showMessage(u"Opening the results of %1..."_s.arg(QDir::toNativeSeparators(cleanFolder)));
    auto* watcher = new QFutureWatcher<Opened>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, cleanFolder] {
        watcher->deleteLater();
        Opened read = watcher->future().takeResult();
        // A run or a later opening has begun since: the tables are theirs now.
        if (!m_needs.shown->isCurrent(serial))
            QApplication::restoreOverrideCursor();
        else if (showSavedResults(serial, cleanFolder, read))
            return; // resultsOpened comes with the last batch
        // Freeing a large run's rows takes a tenth of a second: on the pool, too.
        static_cast<void>(QtConcurrent::run([done = std::move(read)] {}));
        emit resultsOpened(false);
    });
    watcher->setFuture(QtConcurrent::run([path = cleanFolder.toStdString()] {
        Opened read {zz::readSavedResults(path), {}, {}, {}};
        // The inputs may have moved with the results folder: looked for on the pool, as they are many.
        if (read.results) {
            read.inputs = zz::locateSavedInputs(*read.results, path);
            read.paths.reserve(read.results->ranks.size());
            for (const zz::FileRankRow& row : read.results->ranks)
                read.paths.push_back(row.file.path);
            read.names = zz::distinguishingNames(read.paths);
        }
        return read;
    }));
    return true;
}

bool OpenResults::showSavedResults(quint64 serial, const QString& cleanFolder, Opened& opened)
{
    ShownResults& shown = *m_needs.shown;
    ResultTables& tables = *m_needs.tables;
    QStatusBar* statusbar = m_needs.statusbar;
    zz::Result<zz::SavedResults>& read = opened.results;
    // The wait cursor is openResultsFrom's; it goes before a box and after the tables are filled.
    if (!read) {
        QApplication::restoreOverrideCursor();
        statusbar->showMessage(u"Opening the results failed."_s);
        m_needs.criticalBox(QString::fromStdString(read.error().message()));
        return false;
    }
    zz::SavedResults& results = *read;
    shown.announceReplacement(); // views still open show the results they were opened from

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
        settings.loggerNegativeKeywordsFile = logIn(zz::kNegativeKeywordsLogName);
        settings.loggerRunFile = logIn(zz::kRunManifestName);
        // The widgets first: the keyword table's sort indicator is among them, and the table is
        // then sorted by it as at the end of the run.
        m_needs.applySettings(settings);
        shown.lastRunSettings = std::move(settings);
        shown.lastRunSettingsKnown = true;
        const zz::RunRecord& run = *results.manifest;
        shown.lastRunTotals = {run.targetTokens,
                               run.referenceTokens,
                               run.targetTypes,
                               run.referenceTypes,
                               static_cast<std::int64_t>(run.settings.tarFilenames.size()),
                               run.settings.tabIndex == zz::AnalysisMode::KeywordList
                                   ? 0
                                   : static_cast<std::int64_t>(run.settings.refFilenames.size())};
    } else {
        shown.lastRunSettings = {};
        shown.lastRunSettings.tabIndex
            = results.keywordList ? zz::AnalysisMode::KeywordList : zz::AnalysisMode::ReferenceCorpus;
        shown.lastRunSettingsKnown = false;
        shown.lastRunTotals = {};
    }

    // The rows in the order a run reports them: the keywords, then each file's keywords and
    // measures, then the dispersion; a batch at a time.
    shown.lastRunKeywords.clear();
    tables.nameFiles(opened.paths, opened.names);
    tables.beginResults();
    shown.lastRunKeywords.reserve(results.keywords.size());
    // A few rows go in at once. Otherwise this turn has had its share: the settings and the corpus
    // lists' first rows.
    const bool few = results.keywords.size() + results.fileKeywords.size() < BATCH_ROWS;
    m_filling = std::make_shared<Filling>(Filling {serial, cleanFolder, std::move(opened), 0, 0});
    if (few && fillBatch(*m_filling)) {
        finishFilling();
    } else {
        // Until the last batch the features see the tables as empty, as at the start of a run.
        shown.announceChange();
        fillLater();
    }
    return true;
}

bool OpenResults::fillBatch(Filling& filling)
{
    ShownResults& shown = *m_needs.shown;
    ResultTables& tables = *m_needs.tables;
    const zz::SavedResults& results = *filling.read.results;
    QElapsedTimer clock;
    clock.start();
    std::size_t added = 0;
    const auto timeIsUp = [&] {
        ++added;
        return added == BATCH_ROWS || (added % ROWS_PER_LOOK == 0 && clock.elapsed() >= BATCH_MS);
    };
    while (filling.keywords < results.keywords.size()) {
        const zz::KeywordRow& row = results.keywords[filling.keywords++];
        shown.lastRunKeywords.push_back(row);
        tables.addKeyword(row);
        if (timeIsUp())
            return false;
    }
    while (filling.files < results.fileKeywords.size()) {
        const std::size_t i = filling.files++;
        tables.addFileKeywords(results.fileKeywords[i]);
        if (i < results.ranks.size())
            tables.addRank(results.ranks[i]);
        if (timeIsUp())
            return false;
    }
    return true;
}

void OpenResults::fillLater()
{
    QTimer::singleShot(0, this, [this, filling = std::weak_ptr<Filling>(m_filling)] {
        const std::shared_ptr<Filling> current = filling.lock();
        if (!current || current != m_filling)
            return; // ended by another opening
        // A run has begun or the tables were emptied: they are not this opening's any more.
        if (!m_needs.shown->isCurrent(current->serial)) {
            abandonFilling(false);
            return;
        }
        // The sort and fitting of the full tables get a turn of their own.
        if (current->rowsIn)
            finishFilling();
        else {
            current->rowsIn = fillBatch(*current);
            fillLater();
        }
    });
}

void OpenResults::abandonFilling(bool emptyTables)
{
    const std::shared_ptr<Filling> filling = std::exchange(m_filling, nullptr);
    if (emptyTables) {
        m_needs.tables->clear();
        m_needs.shown->lastRunKeywords.clear();
        m_needs.shown->lastRunTotals = {};
        m_needs.shown->announceChange();
    }
    QApplication::restoreOverrideCursor();
    static_cast<void>(QtConcurrent::run([done = filling] {}));
    emit resultsOpened(false);
}

void OpenResults::finishFilling()
{
    const std::shared_ptr<Filling> filling = std::exchange(m_filling, nullptr);
    ShownResults& shown = *m_needs.shown;
    ResultTables& tables = *m_needs.tables;
    QStatusBar* statusbar = m_needs.statusbar;
    zz::SavedResults& results = *filling->read.results;
    const zz::InputsFound& inputs = filling->read.inputs;
    const QString& cleanFolder = filling->cleanFolder;
    if (!results.dispersion.empty())
        tables.addDispersion(results.dispersion);
    tables.showNegativeKeywords(results.negativeKeywords);
    tables.finishResults();
    shown.announceChange();
    QApplication::restoreOverrideCursor();

    QString text = u"Opened the results of %1"_s.arg(QDir::toNativeSeparators(cleanFolder));
    if (!results.manifest) {
        text += u"; without a run manifest (logger_run.json) the run's settings and target files are not known"_s;
        statusbar->showMessage(text);
    } else {
        if (inputs.besideManifest > 0 || inputs.missing > 0)
            text += u"; "_s + QString::fromStdString(zz::describeInputsFound(inputs));
        if (results.manifest->outcome == "stopped")
            text += u"; the run was stopped, so the tables hold only what it had done"_s;
        else if (results.manifest->outcome == "failed")
            text += u"; the run failed, so the tables hold only what it had done"_s;
        statusbar->showMessage(text + u"; checking the input files..."_s);

        // inputsChangedSince reads and hashes every input whose time stamp moved: off the GUI thread.
        const quint64 serial = shown.takeOver();
        auto* watcher = new QFutureWatcher<std::vector<zz::InputChange>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, text] {
            watcher->deleteLater();
            // Another opening or a run has taken the status bar over since.
            if (!m_needs.shown->isCurrent(serial))
                return;
            const std::vector<zz::InputChange> changes = watcher->result();
            m_needs.statusbar->showMessage(changes.empty() ? text : text + u"; "_s + changesText(changes));
        });
        // The record is not needed here any more; a copy of a large run's would take a while.
        watcher->setFuture(
            QtConcurrent::run([record = std::move(*results.manifest)] { return zz::inputsChangedSince(record); }));
    }
    // Freeing a large run's rows takes a tenth of a second: on the pool, too.
    static_cast<void>(QtConcurrent::run([done = filling] {}));
    emit resultsOpened(true);
}
