// The analysis worker on a real thread: the order and payloads of its queued signals, the error
// path, stopping, and destruction while running.
#include "TestConfig.h"
#include "run/WorkThread.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

std::string fixture(const char* relative)
{
    return std::string(ZIZEZIR_TEST_DATA_DIR) + "/analysis/" + relative;
}

// Every log path lies in dir, so dir has to outlive the worker that writes there; the tests
// declare it first, and locals are destroyed in reverse order. With no threshold and a cutoff of
// -1 the keyword list is not shortened.
zz::AnalysisSettings settingsIn(const QTemporaryDir& dir)
{
    zz::AnalysisSettings s;
    s.refFilenames = {fixture("run/ref1.txt"), fixture("run/ref2.txt")};
    s.tarFilenames = {fixture("run/tar1.txt"), fixture("run/tar2.txt"), fixture("run/tar3.txt")};
    s.threshold = zz::KeynessThreshold::None;
    s.cutoff = -1;
    s.loggerKeywordsFile = dir.filePath("logger_keywords.txt").toStdString();
    s.loggerFileKeywordsFile = dir.filePath("logger_file_keywords.txt").toStdString();
    s.loggerStatsFile = dir.filePath("logger_stats.txt").toStdString();
    return s;
}

// Receives the worker's signals on the GUI thread, as the window does, and notes their order.
struct Recorder : QObject
{
    // The signals are emitted on the worker's thread and the recorder lives on the GUI thread, so
    // the default connection type queues them. The lambdas therefore run one at a time while the
    // GUI thread handles events, and the lists need no lock. Construct it before start(), or early
    // signals are missed.
    explicit Recorder(WorkThread& worker)
    {
        connect(&worker, &WorkThread::processed, this,
                [this](const QString& path) { events << "processed:" + QFileInfo(path).fileName(); });
        connect(&worker, &WorkThread::keyed, this, [this](const zz::KeywordRow& row) {
            events << "keyed";
            keywordRows.push_back(row);
        });
        connect(&worker, &WorkThread::filekeyed, this, [this](const zz::FileKeywordsRow& row) {
            events << "filekeyed:" + QString::fromStdString(row.file.baseName);
            fileKeywordRows.push_back(row);
        });
        connect(&worker, &WorkThread::ranked, this, [this](const zz::FileRankRow& row) {
            events << "ranked:" + QString::fromStdString(row.file.baseName);
            rankRows.push_back(row);
        });
        connect(&worker, &WorkThread::errored, this, [this](const QString& message) {
            events << "errored";
            errors << message;
        });
        // This one is queued behind the worker's earlier signals to the same receiver, so once
        // "finished" is in the list, the signals before it have been delivered too. The tests rely
        // on that when they wait for it.
        connect(&worker, &QThread::finished, this, [this] { events << "finished"; });
    }

    QStringList events;
    std::vector<zz::KeywordRow> keywordRows;
    std::vector<zz::FileKeywordsRow> fileKeywordRows;
    std::vector<zz::FileRankRow> rankRows;
    QStringList errors;
};

} // namespace

// Qt Test calls each private slot as a test of its own. The test object lives on the GUI thread
// and serves as the context of the connections made here, which decides where their lambdas run.
class TestWorkThread : public QObject
{
    Q_OBJECT

private slots:
    void deliversSignalsInOrderWithTheirPayloads()
    {
        QTemporaryDir dir;
        WorkThread worker(settingsIn(dir));
        Recorder recorder(worker);
        worker.start();
        // The wait has to process events, since queued signals are delivered only then; a plain
        // worker.wait() would leave the recorder empty.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("finished"), 30000);

        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.value(0)));
        QStringList expected = {"processed:ref1.txt", "processed:ref2.txt", "processed:tar1.txt", "processed:tar2.txt",
                                "processed:tar3.txt"};
        // The number of "keyed" entries is copied from the rows received, so this comparison
        // checks only their place, after the reading of the corpora and before the first file's
        // results. Their number is checked below.
        for (std::size_t i = 0; i < recorder.keywordRows.size(); ++i)
            expected << "keyed";
        // A target file is reported as processed twice: once when the corpus is read, and again
        // after its own keywords and its rank have been sent.
        for (const char* name : {"tar1.txt", "tar2.txt", "tar3.txt"})
            expected << QString("filekeyed:") + name << QString("ranked:") + name << QString("processed:") + name;
        expected << "finished";
        QCOMPARE(recorder.events, expected);

        QCOMPARE(recorder.keywordRows.size(), std::size_t(10));
        const zz::KeywordRow& first = recorder.keywordRows.front();
        QVERIFY(std::holds_alternative<double>(first.keyness));
        QVERIFY(std::holds_alternative<double>(first.effect));
        QCOMPARE(recorder.rankRows.size(), std::size_t(3));
        // The rank rows and file keyword rows arrive in the order of the target files, so index 2
        // is tar3.txt in both lists.
        const zz::FileRankRow& tar3 = recorder.rankRows[2];
        QCOMPARE(tar3.file, (zz::FileRef {"tar3.txt", fixture("run/tar3.txt")}));
        QCOMPARE(tar3.keyTypes, std::int64_t(4));
        QCOMPARE(tar3.allTokens, std::int64_t(5));
        QCOMPARE(tar3.normKeyTypes, 1000.0);
        QCOMPARE(recorder.fileKeywordRows[2].keywords.size(), std::size_t(4));
    }

    void forwardsTheSelectionAndTheDispersion()
    {
        QTemporaryDir dir;
        zz::AnalysisSettings s = settingsIn(dir);
        s.loggerDispersionFile = dir.filePath("logger_dispersion.txt").toStdString();
        s.loggerRarefiedFile = dir.filePath("logger_rarefied.txt").toStdString();
        WorkThread worker(s);
        QStringList events;
        std::vector<std::string> keywords;
        zz::KeywordSelectionCounts counts;
        std::vector<zz::KeywordDispersion> dispersion;
        connect(&worker, &WorkThread::selected, this, [&](const zz::KeywordSelectionCounts& c) {
            events << "selected";
            counts = c;
        });
        connect(&worker, &WorkThread::keyed, this, [&](const zz::KeywordRow& row) {
            // Only the first keyword and the first rank are noted as events, so the expected list
            // has one entry per kind of signal, however many rows the corpora give.
            if (keywords.empty())
                events << "keyed";
            keywords.push_back(row.keyword);
        });
        connect(&worker, &WorkThread::dispersed, this, [&](const std::vector<zz::KeywordDispersion>& rows) {
            events << "dispersed";
            dispersion = rows;
        });
        connect(&worker, &WorkThread::ranked, this, [&] {
            if (!events.contains("ranked"))
                events << "ranked";
        });
        connect(&worker, &QThread::finished, this, [&] { events << "finished"; });
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(events.contains("finished"), 30000);

        QCOMPARE(events, (QStringList {"selected", "keyed", "ranked", "dispersed", "finished"}));
        QCOMPARE(counts.kept, std::int64_t(keywords.size()));
        QCOMPARE(counts.passed, std::int64_t(10));
        QCOMPARE(dispersion.size(), keywords.size());
        // The dispersion rows run parallel to the keywords sent earlier, row i belonging to
        // keyword i. The range lies between 1 and 3 because there are three target files.
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            QCOMPARE(dispersion[i].keyword, keywords[i]);
            QVERIFY(dispersion[i].range >= 1 && dispersion[i].range <= 3);
            QVERIFY(dispersion[i].dp.has_value());
        }
        // QFileInfo gives size 0 for a file that does not exist, so this one check covers a
        // missing log as well as an empty one.
        for (const char* log : {"logger_dispersion.txt", "logger_rarefied.txt"})
            QVERIFY2(QFileInfo(dir.filePath(log)).size() > 0, log);
    }

    void errorIsFollowedByFinished()
    {
        QTemporaryDir dir;
        zz::AnalysisSettings s = settingsIn(dir);
        const std::string missing = dir.filePath("missing.txt").toStdString();
        s.tarFilenames = {missing};
        WorkThread worker(s);
        Recorder recorder(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("finished"), 30000);

        // Only the last two events are compared, because reference files may have been reported as
        // processed before the missing target file is reached.
        QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList {"errored", "finished"}));
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY(recorder.errors[0].startsWith(QString::fromStdString("Unable to read file: " + missing + "\n\n")));
    }

    void stopFromTheGuiThreadEndsTheRunWithoutError()
    {
        QTemporaryDir dir;
        WorkThread worker(settingsIn(dir));
        // The blocking connection holds the worker until the GUI thread has called mystop(), so
        // the stop arrives right after the first reference file.
        connect(
            &worker, &WorkThread::processed, this, [&worker] { worker.mystop(); }, Qt::BlockingQueuedConnection);
        // The recorder is connected after the blocking slot, so its own queued entry for ref1.txt
        // is posted once mystop() has returned. No second "processed" may follow it.
        Recorder recorder(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("finished"), 30000);
        QCOMPARE(recorder.events, (QStringList {"processed:ref1.txt", "finished"}));
        QFile stats(dir.filePath("logger_stats.txt"));
        QVERIFY(stats.open(QIODevice::ReadOnly));
        // One line is the header alone. A run that completes on the same settings writes four, the
        // header and a row for each of the three target files, as destructionWaitsForTheRun()
        // shows.
        QCOMPARE(stats.readAll().count('\n'), 1);
    }

    void stopBeforeStartEndsTheRunAtOnceAndAfterFinishedIsHarmless()
    {
        QTemporaryDir dir;
        WorkThread worker(settingsIn(dir));
        worker.mystop(); // a Stop that reaches the worker before its run begins is not lost
        QSignalSpy finished(&worker, &QThread::finished);
        QSignalSpy processed(&worker, &WorkThread::processed);
        QSignalSpy errored(&worker, &WorkThread::errored);
        worker.start();
        QVERIFY(finished.wait(30000));
        QCOMPARE(processed.count(), 0);
        QCOMPARE(errored.count(), 0);
        // Stopping a finished worker, even twice, must not start it again or emit a second
        // finished, which the count below would show.
        worker.mystop();
        worker.mystop();
        QVERIFY(worker.isFinished());
        QCOMPARE(finished.count(), 1);
    }

    void destructionWaitsForTheRun()
    {
        QTemporaryDir dir;
        zz::AnalysisSettings s = settingsIn(dir);
        // Held by a pointer so that the test picks the moment of destruction. No events are
        // processed in between, so the run has to end without the GUI thread's help.
        auto worker = std::make_unique<WorkThread>(s);
        worker->start();
        worker.reset(); // must neither crash nor leave the thread running
        QFile stats(QString::fromStdString(s.loggerStatsFile));
        QVERIFY(stats.open(QIODevice::ReadOnly));
        // All four lines are there, so the destructor let the run complete instead of cutting it
        // short.
        QCOMPARE(stats.readAll().count('\n'), 4);
    }
};

QTEST_MAIN(TestWorkThread)
#include "tst_work_thread.moc"
