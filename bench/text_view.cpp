// How the text view copes with a large file: the real main window, offscreen, runs an analysis of
// one large target file against a reference corpus, then opens the file's text view from the
// ranking table. Measures the time until the text is on show with its visible keywords
// highlighted, the time until the whole text is in, the number of keyword occurrences, every stall
// of the event loop longer than 100 ms, and the time to jump to the last occurrence. A benchmark,
// not a test: run by bench/text_view.
//
// Usage: text_view TARGET_FILE REFERENCE_LIST  (REFERENCE_LIST: a text file with one path per line)
#include "BenchSupport.h"
#include "concordance/TextViewDialog.h"
#include "files/GetBaseNames.h"
#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "window/Global.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

using bench::readList;
using bench::StallWatch;

double seconds(qint64 ms)
{
    return static_cast<double>(ms) / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: text_view TARGET_FILE REFERENCE_LIST\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QStringList references = readList(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    Global::Updates::checkOnStartup = false;
    BaseNamesPlatform platform = BaseNamesPlatform::running();
    platform.build = BaseNamesPlatform::Build::Development;
    platform.projectFolder = dir.path();
    MainWindow window {GetBaseNames(platform)};
    window.show();
    window.listWidgetTarCorpus->addFiles({target});
    window.listWidgetRefCorpus->addFiles(references);

    QElapsedTimer clock;
    clock.start();
    window.pushButtonStart->click();
    if (window.run->workThread == nullptr) {
        std::fprintf(stderr, "text_view: the run did not start\n");
        return 1;
    }
    while (window.run->workThread != nullptr)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 runMs = clock.elapsed();
    if (window.tableWidgetResults->rowCount() != 1) {
        std::fprintf(stderr, "text_view: the run gave no ranking row\n");
        return 1;
    }

    // Opening: from the ranking table's action to the first screen highlighted and to the end of
    // the loading, with the event loop watched throughout.
    StallWatch watch(&app);
    // A loop of its own: the application's quit() would close the windows, the view with them.
    QEventLoop loop;
    QPointer<TextViewDialog> view;
    qint64 shownMs = -1, loadedMs = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!view)
            view = window.findChild<TextViewDialog*>();
        if (!view)
            return;
        if (shownMs < 0 && !view->textEdit->extraSelections().isEmpty())
            shownMs = clock.elapsed();
        if (loadedMs < 0 && view->isLoaded())
            loadedMs = clock.elapsed();
        if (loadedMs >= 0 && (shownMs >= 0 || view->occurrenceCount() == 0 || !view->problem().isEmpty()))
            loop.quit();
    });
    QTimer::singleShot(0, &app, [&] {
        watch.start();
        clock.restart();
        window.tableWidgetResults->setCurrentCell(0, 0);
        window.tableWidgetResults->actions().value(0)->trigger();
        poll.start();
    });
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "text_view: still loading after 120 s (view %s, %d occurrences)\n",
                     view ? "open" : "not open", view ? view->occurrenceCount() : 0);
        loop.quit();
    });
    loop.exec();
    poll.stop();
    const int openStalls = watch.stalls;
    const qint64 openLongest = watch.longest;
    const QString openWhere = watch.where;
    if (!view || loadedMs < 0) {
        std::fprintf(stderr, "text_view: the view did not load\n");
        return 1;
    }
    if (!view->problem().isEmpty()) {
        std::fprintf(stderr, "text_view: %s\n", qPrintable(view->problem()));
        return 1;
    }

    // Jumping from the start back to the last occurrence (Previous wraps), until it is on show
    // and highlighted; then through the occurrences near the end.
    watch.start();
    clock.restart();
    view->previousHit();
    QApplication::processEvents();
    QApplication::processEvents();
    const qint64 jumpMs = clock.elapsed();
    clock.restart();
    for (int k = 0; k < 100; ++k) {
        view->previousHit();
        QApplication::processEvents();
    }
    const qint64 stepMs = clock.elapsed();
    // Scrolling page by page through the text's last tenth, each page highlighted on arrival.
    QScrollBar* bar = view->textEdit->verticalScrollBar();
    clock.restart();
    int pages = 0;
    for (int at = bar->maximum() - bar->maximum() / 10; at <= bar->maximum(); at += bar->pageStep(), ++pages) {
        bar->setValue(at);
        QApplication::processEvents();
    }
    const qint64 scrollMs = clock.elapsed();
    watch.stop();

    QFile file(target);
    std::printf("file                    %.1f MB, %d lines in the editor\n", static_cast<double>(file.size()) / 1e6,
                view->textEdit->document()->blockCount());
    std::printf("keywords of the run     %zu (run of %.3f s)\n", window.shownResults->lastRunKeywords.size(),
                seconds(runMs));
    std::printf("keyword occurrences     %d\n", view->occurrenceCount());
    std::printf("text shown, highlighted %.3f s after the action\n", seconds(shownMs));
    std::printf("whole text loaded       %.3f s after the action\n", seconds(loadedMs));
    std::printf("event loop while opening: %d stalls over 100 ms, longest %.3f s\n", openStalls, seconds(openLongest));
    if (openStalls > 0)
        std::printf("  stalls:%s\n", qPrintable(openWhere));
    std::printf("jump to the last occurrence %.3f s; 100 steps back %.3f s; %d pages scrolled %.3f s\n",
                seconds(jumpMs), seconds(stepMs), pages, seconds(scrollMs));
    std::printf("event loop while moving: %d stalls over 100 ms, longest %.3f s\n", watch.stalls,
                seconds(watch.longest));
    return 0;
}
