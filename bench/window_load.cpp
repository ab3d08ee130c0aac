// How the window copes with a large analysis: the real main window, offscreen, with many target
// files. Measures the time to add the files to the lists, the time from Start to the end of the run
// (the worker's finished signal handled, the tables sorted and fitted), every stall of the event
// loop longer than 100 ms, and the peak memory. A benchmark, not a test: run by bench/window_load.
//
// Usage: window_load TARGET_LIST REFERENCE_LIST  (text files with one corpus file path per line)
//        window_load --open-results N  (File > Open Results alone, of a made-up run of N target files)
#include "BenchSupport.h"
#include "SyntheticResults.h"
#include "files/GetBaseNames.h"
#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "window/Global.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

using bench::readList;
using bench::StallWatch;

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Open Results of a made-up finished run of files target files (no corpus needed): the time until
// the tables are filled and the event loop's stalls meanwhile, the corpus lists' filling included.
int openResultsOnly(QApplication& app, int files)
{
    constexpr int KEYWORDS = 1000; // the default cut-off's worth
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    QElapsedTimer clock;
    clock.start();
    if (!synthetic::writeResults(folder, "file", files, KEYWORDS)) {
        std::fprintf(stderr, "window_load: cannot write the results to %s\n", qPrintable(folder));
        return 1;
    }
    const qint64 writeMs = clock.elapsed();

    Global::Updates::checkOnStartup = false;
    BaseNamesPlatform platform = BaseNamesPlatform::running();
    platform.build = BaseNamesPlatform::Build::Development;
    platform.projectFolder = dir.path();
    MainWindow window {GetBaseNames(platform)};
    window.show();
    QApplication::processEvents();

    StallWatch watch(&app);
    watch.state = [&window] {
        return QStringLiteral("rows: ranking %1, file keywords %2, keywords %3, target list %4")
            .arg(window.tableWidgetResults->rowCount())
            .arg(window.tableWidgetFileKeywords->rowCount())
            .arg(window.tableWidgetKeywords->rowCount())
            .arg(window.listWidgetTarCorpus->count());
    };
    bool opened = false;
    qint64 openMs = 0;
    // The event loop runs on a little after the last rows, for what the end of the filling sets off.
    QObject::connect(&window, &MainWindow::resultsOpened, &app, [&](bool shown) {
        opened = shown;
        openMs = clock.elapsed();
        QTimer::singleShot(300, &app, [&] {
            watch.stop();
            app.quit();
        });
    });
    watch.start();
    clock.restart();
    if (window.openResultsFrom(folder))
        app.exec();
    std::printf("made-up results        %d target files, %d keywords, written in %.3f s\n", files, KEYWORDS,
                static_cast<double>(writeMs) / 1000);
    std::printf("Open Results           %.3f s%s to the last row; ranking %d rows, file keywords %d, keywords %d, "
                "target list %d\n",
                static_cast<double>(openMs) / 1000, opened ? "" : " (failed)", window.tableWidgetResults->rowCount(),
                window.tableWidgetFileKeywords->rowCount(), window.tableWidgetKeywords->rowCount(),
                window.listWidgetTarCorpus->count());
    std::printf("event loop stalls      %d over 100 ms, %.3f s in all, longest %.3f s\n", watch.stalls,
                static_cast<double>(watch.stalledMs) / 1000, static_cast<double>(watch.longest) / 1000);
    if (watch.stalls > 0)
        std::printf("  stalls:%s\n", qPrintable(watch.where));
    std::printf("peak memory            %.1f MB\n", peakMegabytes());
    return opened ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open-results") == 0)
        return openResultsOnly(app, QByteArray(argv[2]).toInt());
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: window_load TARGET_LIST REFERENCE_LIST\n"
                     "       window_load --open-results N\n");
        return 2;
    }
    const QStringList targets = readList(QString::fromLocal8Bit(argv[1]));
    const QStringList references = readList(QString::fromLocal8Bit(argv[2]));

    // Logs and resources in a folder of their own, and no update check.
    QTemporaryDir dir;
    Global::Updates::checkOnStartup = false;
    BaseNamesPlatform platform = BaseNamesPlatform::running();
    platform.build = BaseNamesPlatform::Build::Development;
    platform.projectFolder = dir.path();
    MainWindow window {GetBaseNames(platform)};
    window.show();
    const double idleMegabytes = peakMegabytes();

    QElapsedTimer clock;
    clock.start();
    window.listWidgetTarCorpus->addFiles(targets);
    window.listWidgetRefCorpus->addFiles(references);
    const qint64 addMs = clock.elapsed();

    StallWatch watch(&app);
    watch.state = [&window] {
        return QStringLiteral("progress %1%, rows: ranking %2, file keywords %3, keywords %4")
            .arg(window.progressBar->value())
            .arg(window.tableWidgetResults->rowCount())
            .arg(window.tableWidgetFileKeywords->rowCount())
            .arg(window.tableWidgetKeywords->rowCount());
    };
    bool started = false;
    qint64 runMs = 0;
    qint64 startMs = 0; // the Start button's own handler
    QTimer::singleShot(0, &app, [&] {
        watch.start();
        clock.restart();
        window.pushButtonStart->click();
        startMs = clock.elapsed();
        started = window.run->workThread != nullptr;
        if (!started)
            app.quit();
    });
    // The end of the run: the worker released by the window's finished slot.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (started && window.run->workThread == nullptr) {
            runMs = clock.elapsed();
            watch.stop();
            app.quit();
        }
    });
    poll.start();
    app.exec();
    poll.stop();
    if (!started) {
        std::fprintf(stderr, "window_load: the run did not start\n");
        return 1;
    }

    std::printf("target files            %lld\n", static_cast<long long>(targets.size()));
    std::printf("reference files         %lld\n", static_cast<long long>(references.size()));
    std::printf("adding them to the lists %.3f s\n", static_cast<double>(addMs) / 1000);
    std::printf("Start to end of run     %.3f s (of which the Start button's handler %.3f s)\n",
                static_cast<double>(runMs) / 1000, static_cast<double>(startMs) / 1000);
    std::printf("event loop stalls       %d over 100 ms, %.3f s in all, longest %.3f s\n", watch.stalls,
                static_cast<double>(watch.stalledMs) / 1000, static_cast<double>(watch.longest) / 1000);
    if (watch.stalls > 0)
        std::printf("  stalls:%s\n", qPrintable(watch.where));
    std::printf("ranking table           %d rows\n", window.tableWidgetResults->rowCount());
    std::printf("file-keywords table     %d rows, %d columns\n", window.tableWidgetFileKeywords->rowCount(),
                window.tableWidgetFileKeywords->columnCount());
    std::printf("keyword table           %d rows\n", window.tableWidgetKeywords->rowCount());
    std::printf("peak memory             %.1f MB (%.1f MB with the empty window)\n", peakMegabytes(), idleMegabytes);

    // What the end of a run does to each table (the window's finished slot switches sorting on and
    // fits the columns), and a click on a ranking header, each timed again on its own.
    const std::pair<const char*, CopyContentsTableWidget*> tables[] = {
        {"ranking", window.tableWidgetResults},
        {"file keywords", window.tableWidgetFileKeywords},
        {"keywords", window.tableWidgetKeywords},
    };
    for (const auto& [name, table] : tables) {
        table->setSortingEnabled(false);
        clock.restart();
        table->setSortingEnabled(true);
        const qint64 sortMs = clock.elapsed();
        clock.restart();
        table->resizeColumnsToContents();
        std::printf("  %-14s table: sorting on %.3f s, fitting the columns %.3f s\n", name,
                    static_cast<double>(sortMs) / 1000, static_cast<double>(clock.elapsed()) / 1000);
    }
    clock.restart();
    window.tableWidgetResults->sortByColumn(3, Qt::AscendingOrder);
    window.customSort(3);
    QApplication::processEvents();
    std::printf("  sorting both tables by a ranking column %.3f s\n", static_cast<double>(clock.elapsed()) / 1000);

    // File > Open Results on the run just made: its logs read back and the tables filled again.
    clock.restart();
    // The logs are read on another thread; the tables are filled when the reading ends.
    // The event loop runs a little longer, so that the stall watch sees the filling's stall.
    bool opened = false;
    qint64 openMs = 0;
    QObject::connect(&window, &MainWindow::resultsOpened, &app, [&](bool shown) {
        opened = shown;
        openMs = clock.elapsed();
        QTimer::singleShot(50, &app, [&] {
            watch.stop();
            app.quit();
        });
    });
    watch.start();
    if (window.openResultsFrom(QFileInfo(window.loggerStatsFile).absolutePath()))
        app.exec();
    std::printf("Open Results of the run %.3f s%s, %d ranking rows; event loop stalls %d over 100 ms, longest %.3f s\n",
                static_cast<double>(openMs) / 1000, opened ? "" : " (failed)", window.tableWidgetResults->rowCount(),
                watch.stalls, static_cast<double>(watch.longest) / 1000);
    if (watch.stalls > 0)
        std::printf("  stalls:%s\n", qPrintable(watch.where));
    std::printf("peak memory             %.1f MB after Open Results\n", peakMegabytes());
    return opened ? 0 : 1;
}
