// A day of use in a minute: the real main window, offscreen, through many runs of one corpus with
// the settings changed from run to run, and between the runs what a user does with the results: a
// concordance of a keyword, a text view opened and closed, charts exported, the window's own logs
// opened again, the default settings restored. Measures resident memory and open file descriptors
// once every action has been through once (the baseline) and at the end, and every event-loop
// stall outside the runs; exits non-zero when a bound below is exceeded, a critical box came up or
// an action did not finish. A benchmark, not a test: run by bench/window_soak.
//
// Usage: window_soak [--runs N] [--seed S] [--without ACTION,...] TARGET_FOLDER REFERENCE_FOLDER
//   (the folders' .txt files; ACTION one of concordance, text-view, charts, open-results,
//   restore-defaults)
#include "charts/ChartsWindow.h"
#include "common/ModalDialogs.h"
#include "concordance/ConcordancePanel.h"
#include "concordance/TextViewDialog.h"
#include "files/GetBaseNames.h"
#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "window/Global.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <malloc.h>
#include <random>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The bounds. On the demo corpus the resident memory settles 14 to 22 MiB above the baseline
// within about 60 rounds and then stays (the heap in use grows by about 4 MiB, the rest is freed
// memory the allocator keeps for the worker and search threads); a leak of half a MiB a round, a
// text view's text or a run's tables, passes 64 MiB within the default 200 rounds.
constexpr qint64 kMaxGrowthKib = 64 * 1024;
constexpr int kMaxExtraDescriptors = 4;
constexpr qint64 kMaxStallMs = 200;
// A stall worth listing, as the other window benchmarks count them.
constexpr qint64 kListedStallMs = 100;
// No single action of the demo corpus comes near this; reaching it means the action never ended.
constexpr int kTimeoutMs = 120000;

double mib(qint64 kib)
{
    return static_cast<double>(kib) / 1024.0;
}

double seconds(qint64 ms)
{
    return static_cast<double>(ms) / 1000.0;
}

// VmRSS of /proc/self/status, in KiB; -1 when it cannot be read.
qint64 residentKib()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The bytes malloc has handed out and not got back, in KiB, over every arena and mmapped block:
// unlike the resident memory, free memory the allocator keeps for reuse is not in it.
qint64 heapInUseKib()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
}

// Least squares over the second half of the rounds, in KiB a round: a leak grows steadily, the
// allocator's settling does not.
double trendKib(const std::vector<qint64>& byRound)
{
    const int rounds = static_cast<int>(byRound.size());
    const int from = rounds / 2;
    const int n = rounds - from;
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = from; i < rounds; ++i) {
        const auto x = static_cast<double>(i);
        const auto y = static_cast<double>(byRound[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// About ten samples "round:MiB", the last round among them.
QString samplesMib(const std::vector<qint64>& byRound)
{
    QString samples;
    const int rounds = static_cast<int>(byRound.size());
    const int step = std::max(1, rounds / 10);
    for (int i = 0; i < rounds; i += step) {
        if (i + step >= rounds)
            i = rounds - 1;
        samples += u" %1:%2"_s.arg(i + 1).arg(mib(byRound[i]), 0, 'f', 1);
    }
    return samples;
}

// The targets of the open file descriptors, the one that lists them left out.
QStringList openDescriptors()
{
    QStringList targets;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return targets;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[4096];
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
        targets << (length > 0 ? QString::fromLocal8Bit(target, length) : u"?"_s);
    }
    closedir(dir);
    targets.sort();
    return targets;
}

// Runs the event loop until done() holds or timeoutMs has passed; whether it holds. The loop runs
// in short spans from here, outside any event handler, and objects deleted later (a closed text
// view, a finished search) go between the spans, as the application's own loop deletes them when
// control returns to it; a nested loop alone would keep them.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop for ms. After an action that works synchronously, so that the stall watch
// sees its stall while the action is still the current one.
void pump(int ms = 20)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Watches the event loop with a timer that should fire every 10 ms: a longer gap between two
// firings is a stall, put down to the actions under way while it lasted, the last one named being
// the one under way when it ended (the driver lets the loop run after each synchronous action). A
// stall during which a run was under way (from Start to the window's release of the worker) is
// counted apart.
class ActionWatch : public QObject
{
public:
    struct Stall
    {
        qint64 ms = 0;
        QString actions;
        int round = 0;
    };

    explicit ActionWatch(QObject* parent)
        : QObject(parent)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { fired(); });
    }

    void start()
    {
        m_clock.start();
        m_timer.start();
    }
    void enter(const QString& action, bool run = false)
    {
        m_action = action;
        m_inRun = run;
        m_runTouched = m_runTouched || run;
        if (m_touched.isEmpty() || m_touched.last() != action)
            m_touched << action;
    }

    int round = 0;
    Stall longestOutside;
    Stall longestOutsideLater; // from the second round on, when what is loaded once is in
    Stall longestInRun;
    std::vector<Stall> worst; // the longest outside runs, longest first
    int stallsInRun = 0; // over kListedStallMs
    // Outside runs, by the action under way when the stall ended.
    struct ByAction
    {
        qint64 longest = 0;
        int overListed = 0;
        int overBound = 0;
    };
    QMap<QString, ByAction> byAction;

private:
    void fired()
    {
        const qint64 gap = m_clock.restart();
        const Stall stall {gap, m_touched.join(u" -> "_s), round};
        if (m_runTouched) {
            if (gap > longestInRun.ms)
                longestInRun = stall;
            if (gap > kListedStallMs)
                ++stallsInRun;
        } else {
            if (gap > longestOutside.ms)
                longestOutside = stall;
            if (round > 0 && gap > longestOutsideLater.ms)
                longestOutsideLater = stall;
            worst.insert(std::upper_bound(worst.begin(), worst.end(), stall,
                                          [](const Stall& a, const Stall& b) { return a.ms > b.ms; }),
                         stall);
            if (worst.size() > 5)
                worst.pop_back();
            ByAction& entry = byAction[m_touched.last()];
            entry.longest = std::max(entry.longest, gap);
            entry.overListed += gap > kListedStallMs;
            entry.overBound += gap > kMaxStallMs;
        }
        m_touched = QStringList {m_action};
        m_runTouched = m_inRun;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_action;
    QStringList m_touched;
    bool m_inRun = false;
    bool m_runTouched = false;
};

// How long each kind of action took, from its start to its end as the window shows it.
struct Durations
{
    struct Entry
    {
        int count = 0;
        qint64 totalMs = 0;
        qint64 maxMs = 0;
    };
    QMap<QString, Entry> byAction;
    QStringList order;

    void add(const QString& action, qint64 ms)
    {
        if (!byAction.contains(action))
            order << action;
        Entry& entry = byAction[action];
        ++entry.count;
        entry.totalMs += ms;
        entry.maxMs = std::max(entry.maxMs, ms);
    }
};

// Warnings Qt and the window print, counted by text instead of printed as they come.
QMap<QString, int> g_messages;

void countMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++g_messages[text.left(200)];
}

struct Options
{
    int runs = 200;
    quint32 seed = 1;
    // Actions left out, to find which one a growth or a stall comes with: concordance, text-view,
    // charts, open-results, restore-defaults.
    QStringList without;
    QString targets;
    QString references;
};

bool parseOptions(const QStringList& arguments, Options& options)
{
    QStringList folders;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool ok = true;
        if (argument == u"--runs"_s && i + 1 < arguments.size())
            options.runs = arguments[++i].toInt(&ok);
        else if (argument == u"--seed"_s && i + 1 < arguments.size())
            options.seed = arguments[++i].toUInt(&ok);
        else if (argument == u"--without"_s && i + 1 < arguments.size())
            options.without << arguments[++i].split(u',');
        else if (argument.startsWith(u"--"_s))
            return false;
        else
            folders << argument;
        if (!ok)
            return false;
    }
    if (folders.size() != 2 || options.runs < 1)
        return false;
    const QStringList actions
        = {u"concordance"_s, u"text-view"_s, u"charts"_s, u"open-results"_s, u"restore-defaults"_s};
    for (const QString& action : std::as_const(options.without)) {
        if (!actions.contains(action))
            return false;
    }
    options.targets = folders[0];
    options.references = folders[1];
    return true;
}

QStringList corpusFiles(const QString& folder)
{
    QStringList paths;
    for (const QFileInfo& file : QDir(folder).entryInfoList({u"*.txt"_s}, QDir::Files, QDir::Name))
        paths << file.absoluteFilePath();
    return ListWidgetDragDrop::naturalSort(paths);
}

// What differs between two sorted lists of descriptor targets: "+target" opened, "-target" closed.
QStringList descriptorChanges(const QStringList& before, const QStringList& after)
{
    QMap<QString, int> count;
    for (const QString& target : before)
        --count[target];
    for (const QString& target : after)
        ++count[target];
    QStringList changes;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() != 0)
            changes << u"%1%2 %3"_s.arg(it.value() > 0 ? u"+"_s : u""_s).arg(it.value()).arg(it.key());
    }
    return changes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    if (!parseOptions(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr,
                     "usage: window_soak [--runs N] [--seed S] [--without ACTION,...] TARGET_FOLDER "
                     "REFERENCE_FOLDER\n");
        return 2;
    }
    const QStringList targets = corpusFiles(options.targets);
    const QStringList references = corpusFiles(options.references);
    if (targets.isEmpty() || references.isEmpty()) {
        std::fprintf(stderr, "window_soak: no .txt files in %s or %s\n", qPrintable(options.targets),
                     qPrintable(options.references));
        return 2;
    }
    qInstallMessageHandler(countMessage);

    // Logs, settings and resources in a folder of their own, and no update check.
    QTemporaryDir dir;
    const QString exports = dir.filePath(u"charts"_s);
    QDir().mkpath(exports);
    const QString keywordFile = dir.filePath(u"keywords.txt"_s);
    {
        QFile file(keywordFile);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("grace\nfaith\nlove\njesus\nlord\ngod\nspirit\nlaw\nsin\npeter\npaul\n") < 0) {
            std::fprintf(stderr, "window_soak: cannot write %s\n", qPrintable(keywordFile));
            return 1;
        }
    }
    Global::Updates::checkOnStartup = false;
    BaseNamesPlatform platform = BaseNamesPlatform::running();
    platform.build = BaseNamesPlatform::Build::Development;
    platform.projectFolder = dir.path();
    MainWindow window {GetBaseNames(platform), dir.filePath(u"settings.ini"_s)};
    window.show();
    const QString logFolder = QFileInfo(window.loggerStatsFile).absolutePath();

    ActionWatch watch(&app);
    Durations durations;
    QStringList failures;
    auto fail = [&](const QString& what) {
        failures << u"round %1: %2"_s.arg(watch.round + 1).arg(what);
    };

    // Modal boxes never block: each is recorded, a critical box as a failure, and a dialog cancelled.
    int criticalBoxes = 0;
    int dialogs = 0;
    ModalDialogs::setCriticalHook([&](QWidget*, const QString& title, const QString& text) {
        ++criticalBoxes;
        fail(u"critical box \"%1\": %2 (status bar: %3)"_s.arg(title, text, window.statusbar->currentMessage()));
    });
    ModalDialogs::setExecHook([&](QDialog& dialog) {
        ++dialogs;
        fail(u"modal dialog \"%1\""_s.arg(dialog.windowTitle()));
        return int(QDialog::Rejected);
    });

    bool opened = false;
    bool openedShown = false;
    QObject::connect(&window, &MainWindow::resultsOpened, &app, [&](bool shown) {
        opened = true;
        openedShown = shown;
    });

    auto doing = [&options](const QString& action) {
        return !options.without.contains(action);
    };
    std::mt19937 random(options.seed);
    auto pick = [&random](int count) {
        return static_cast<int>(random() % static_cast<unsigned>(count));
    };
    const int cutoffs[] = {-1, 20, 100, 500, 1000};
    const int norms[] = {100, 1000, 10000, 1000000};
    const QStringList wantedTargets = targets;
    const QStringList wantedReferences = references;
    const QStringList wantedKeywords = {keywordFile};

    qint64 baselineKib = 0, baselineTrimmedKib = 0, afterFirstRunKib = 0;
    QStringList baselineDescriptors;
    std::vector<qint64> residentByRound;
    std::vector<qint64> heapByRound;
    std::vector<int> descriptorsByRound;
    int keywordListRuns = 0, concordances = 0, textViews = 0, chartExports = 0, openings = 0, restores = 0;
    int listsReset = 0, emptyKeywordTables = 0;

    QElapsedTimer total;
    total.start();
    watch.start();
    // A failure that leaves the window waiting ends the rounds; others are reported at the end.
    for (int round = 0; round < options.runs; ++round) {
        watch.round = round;
        QElapsedTimer clock;

        // The settings of this run, and the corpus lists, which Open Results puts back as the
        // recorded run had them.
        watch.enter(u"settings"_s);
        const std::pair<ListWidgetDragDrop*, const QStringList*> lists[] = {
            {window.listWidgetTarCorpus, &wantedTargets},
            {window.listWidgetRefCorpus, &wantedReferences},
            {window.listWidgetKeywordCorpus, &wantedKeywords},
        };
        for (const auto& [list, wanted] : lists) {
            if (list->getFileNames() != *wanted) {
                list->setFiles(*wanted);
                listsReset += round > 0;
            }
        }
        const bool keywordList = round % 7 == 3;
        keywordListRuns += keywordList;
        window.tabWidget->setCurrentIndex(keywordList ? 1 : 0);
        window.comboBoxKeynessThreshold->setCurrentIndex(pick(window.comboBoxKeynessThreshold->count()));
        window.comboBoxEffectMeasure->setCurrentIndex(pick(window.comboBoxEffectMeasure->count()));
        window.spinBoxEffectCutOff->setValue(cutoffs[pick(static_cast<int>(std::size(cutoffs)))]);
        window.spinBoxNormValue->setValue(norms[pick(static_cast<int>(std::size(norms)))]);
        window.checkBoxIgnoreCase->setChecked(pick(2) == 0);
        window.spinBoxMinRange->setValue(1 + pick(4));
        window.clearStopLists();
        pump();

        // Some runs go with the charts on show, which then follow the run and the chosen keyword.
        const bool chartsDuringRun = round % 10 == 0;
        if (chartsDuringRun && doing(u"charts"_s)) {
            watch.enter(u"charts shown"_s);
            window.showCharts();
            pump();
        }

        // The run, from Start to the window's release of the worker.
        watch.enter(u"run"_s, true);
        clock.start();
        window.pushButtonStart->click();
        if (window.run->workThread == nullptr) {
            fail(u"the run did not start: %1"_s.arg(window.statusbar->currentMessage()));
            break;
        }
        if (!waitFor([&] { return window.run->workThread == nullptr; })) {
            fail(u"the run did not end"_s);
            break;
        }
        durations.add(u"run"_s, clock.elapsed());
        watch.enter(u"after the run"_s);
        pump();
        if (round == 0)
            afterFirstRunKib = residentKib();

        // A concordance of a keyword from the keyword table, chosen there as a user would.
        ConcordancePanel* panel = window.concordance->concordancePanel;
        const int keywords = window.tableWidgetKeywords->rowCount();
        emptyKeywordTables += keywords == 0;
        if (keywords > 0 && doing(u"concordance"_s)) {
            watch.enter(u"concordance"_s);
            clock.restart();
            const quint64 generation = panel->generation();
            window.tableWidgetKeywords->setCurrentCell(pick(keywords), 0);
            // The same keyword over the same files again is no new search.
            if (panel->generation() != generation) {
                if (!waitFor([&] { return !panel->isSearching(); })) {
                    fail(u"the concordance search did not end"_s);
                    break;
                }
                ++concordances;
                durations.add(u"concordance"_s, clock.elapsed());
            }
        }

        // The text view of a ranked file, through the ranking table's action; loaded, then closed.
        const int ranked = window.tableWidgetResults->rowCount();
        if (ranked > 0 && doing(u"text-view"_s)) {
            watch.enter(u"text view"_s);
            clock.restart();
            const int row = pick(ranked);
            const QString path = window.tableWidgetResults->cellData(row, 0, Qt::UserRole).toString();
            window.tableWidgetResults->setCurrentCell(row, 0);
            if (QAction* show = window.tableWidgetResults->actions().value(0))
                show->trigger();
            QPointer<TextViewDialog> view;
            for (TextViewDialog* open : window.findChildren<TextViewDialog*>()) {
                if (open->path() == path)
                    view = open;
            }
            if (!view) {
                fail(u"no text view of %1"_s.arg(path));
                break;
            }
            if (!waitFor([&] { return !view || view->isLoaded(); }) || !view) {
                fail(u"the text view of %1 did not load"_s.arg(path));
                break;
            }
            if (!view->problem().isEmpty())
                fail(u"text view of %1: %2"_s.arg(path, view->problem()));
            durations.add(u"text view"_s, clock.elapsed());
            watch.enter(u"text view closed"_s);
            view->close();
            if (!waitFor([&] { return view.isNull(); }, 10000)) {
                fail(u"the closed text view of %1 was not deleted"_s.arg(path));
                break;
            }
            ++textViews;
        }

        // Every few runs: the charts, each exported as PNG and SVG, then closed.
        ChartsWindow* charts = window.charts->chartsWindow;
        if ((round % 5 == 0 || chartsDuringRun) && doing(u"charts"_s)) {
            watch.enter(u"charts shown"_s);
            clock.restart();
            window.showCharts();
            pump();
            if (!waitFor([&] { return !charts->isSearching(); })) {
                fail(u"the dispersion search did not end"_s);
                break;
            }
            durations.add(u"charts shown"_s, clock.elapsed());
            const std::pair<ChartsWindow::Chart, const char*> chartKinds[] = {
                {ChartsWindow::Ranking, "ranking"},
                {ChartsWindow::KeywordMap, "keyword-map"},
                {ChartsWindow::Dispersion, "dispersion"},
            };
            const std::pair<ChartsWindow::ImageFormat, const char*> formats[] = {
                {ChartsWindow::ImageFormat::Png, "png"},
                {ChartsWindow::ImageFormat::Svg, "svg"},
            };
            for (const auto& [chart, name] : chartKinds) {
                // A chart replaced by a message (a keyword-list run has no keyword map) has no image.
                if (!charts->message(chart).isEmpty())
                    continue;
                for (const auto& [format, extension] : formats) {
                    const QString action = u"chart export %1"_s.arg(QLatin1StringView(extension));
                    watch.enter(action);
                    clock.restart();
                    QString error;
                    const QString path
                        = u"%1/%2.%3"_s.arg(exports, QLatin1StringView(name), QLatin1StringView(extension));
                    if (!charts->exportChart(chart, format, path, &error))
                        fail(u"export of %1: %2"_s.arg(path, error));
                    durations.add(action, clock.elapsed());
                    pump();
                    ++chartExports;
                }
            }
            watch.enter(u"charts closed"_s);
            charts->close();
            pump();
        }

        // Every few runs: File > Open Results of the window's own logs.
        if (round % 6 == 0 && doing(u"open-results"_s)) {
            watch.enter(u"open results"_s);
            clock.restart();
            opened = false;
            if (!window.openResultsFrom(logFolder)) {
                fail(u"Open Results did not begin: %1"_s.arg(window.statusbar->currentMessage()));
                break;
            }
            if (!waitFor([&] { return opened; })) {
                fail(u"Open Results did not end"_s);
                break;
            }
            if (!openedShown)
                fail(u"Open Results showed nothing: %1"_s.arg(window.statusbar->currentMessage()));
            durations.add(u"open results"_s, clock.elapsed());
            pump();
            ++openings;
        }

        // Every few runs: Restore Default Settings.
        if (round % 8 == 0 && doing(u"restore-defaults"_s)) {
            watch.enter(u"restore defaults"_s);
            clock.restart();
            window.restoreDefaultSettings();
            durations.add(u"restore defaults"_s, clock.elapsed());
            pump();
            ++restores;
        }

        watch.enter(u"between rounds"_s);
        pump();
        residentByRound.push_back(residentKib());
        heapByRound.push_back(heapInUseKib());
        descriptorsByRound.push_back(static_cast<int>(openDescriptors().size()));
        // The first round has done every action once: what is loaded once is in.
        if (round == 0) {
            baselineKib = residentByRound.back();
            baselineDescriptors = openDescriptors();
            // What the heap holds in use, the free memory the allocator keeps given back: compared
            // with the same at the end, it tells a leak from memory kept for reuse.
            malloc_trim(0);
            baselineTrimmedKib = residentKib();
        }
    }
    const qint64 totalMs = total.elapsed();
    watch.enter(u"end"_s);
    pump(200);
    const qint64 endKib = residentKib();
    const QStringList endDescriptors = openDescriptors();
    malloc_trim(0);
    const qint64 trimmedKib = residentKib();
    const int rounds = static_cast<int>(residentByRound.size());

    std::printf("rounds                  %d of %d (seed %u), %.1f s in all, %.2f s a round\n", rounds, options.runs,
                options.seed, seconds(totalMs), rounds > 0 ? seconds(totalMs) / rounds : 0.0);
    std::printf("corpus                  %lld target files, %lld reference files\n",
                static_cast<long long>(targets.size()), static_cast<long long>(references.size()));
    std::printf("actions                 %d runs (%d on a keyword list), %d concordances, %d text views, "
                "%d chart exports, %d Open Results, %d Restore Defaults\n",
                rounds, keywordListRuns, concordances, textViews, chartExports, openings, restores);
    if (emptyKeywordTables > 0 || listsReset > 0)
        std::printf("  %d runs with an empty keyword table (no concordance); corpus lists put back %d times\n",
                    emptyKeywordTables, listsReset);
    for (const QString& action : std::as_const(durations.order)) {
        const Durations::Entry& entry = durations.byAction[action];
        std::printf("  %-20s %4d times, %.3f s on average, at most %.3f s\n", qPrintable(action), entry.count,
                    seconds(entry.totalMs) / entry.count, seconds(entry.maxMs));
    }

    std::printf("resident memory         after the first run %.1f MiB; baseline (first round) %.1f MiB; end %.1f MiB\n",
                mib(afterFirstRunKib), mib(baselineKib), mib(endKib));
    std::printf("  after malloc_trim     baseline %.1f MiB, end %.1f MiB: %+.1f MiB\n", mib(baselineTrimmedKib),
                mib(trimmedKib), mib(trimmedKib - baselineTrimmedKib));
    const qint64 growthKib = endKib - baselineKib;
    std::printf("  growth                %+.1f MiB (bound %.0f MiB)\n", mib(growthKib), mib(kMaxGrowthKib));
    if (rounds >= 4) {
        std::printf("  trend                 %+.1f KiB a round over rounds %d to %d\n", trendKib(residentByRound),
                    rounds / 2 + 1, rounds);
        std::printf("  by round (MiB)       %s\n", qPrintable(samplesMib(residentByRound)));
    }
    if (!heapByRound.empty()) {
        std::printf("heap in use (malloc)    baseline %.1f MiB, end %.1f MiB: %+.1f MiB\n", mib(heapByRound.front()),
                    mib(heapByRound.back()), mib(heapByRound.back() - heapByRound.front()));
        std::printf("  trend                 %+.1f KiB a round over rounds %d to %d\n", trendKib(heapByRound),
                    rounds / 2 + 1, rounds);
        std::printf("  by round (MiB)       %s\n", qPrintable(samplesMib(heapByRound)));
    }

    std::printf("file descriptors        baseline %lld, end %lld (bound baseline + %d)\n",
                static_cast<long long>(baselineDescriptors.size()), static_cast<long long>(endDescriptors.size()),
                kMaxExtraDescriptors);
    if (!descriptorsByRound.empty()) {
        std::printf("  by round              min %d, max %d\n",
                    *std::min_element(descriptorsByRound.begin(), descriptorsByRound.end()),
                    *std::max_element(descriptorsByRound.begin(), descriptorsByRound.end()));
    }
    const QStringList changes = descriptorChanges(baselineDescriptors, endDescriptors);
    if (!changes.isEmpty())
        std::printf("  changed since baseline: %s\n", qPrintable(changes.join(u", "_s)));

    auto stallText = [](const ActionWatch::Stall& stall) {
        return u"%1 s in round %2 (%3)"_s.arg(seconds(stall.ms), 0, 'f', 3).arg(stall.round + 1).arg(stall.actions);
    };
    std::printf("event loop outside runs longest stall %s (bound %.3f s)\n",
                qPrintable(stallText(watch.longestOutside)), seconds(kMaxStallMs));
    std::printf("  from round 2 on       %s\n", qPrintable(stallText(watch.longestOutsideLater)));
    std::printf("  the longest:\n");
    for (const ActionWatch::Stall& stall : watch.worst)
        std::printf("    %s\n", qPrintable(stallText(stall)));
    std::printf("  by action (the one under way when the stall ended):\n");
    for (auto it = watch.byAction.cbegin(); it != watch.byAction.cend(); ++it) {
        std::printf("    %-20s longest %.3f s, %4d over %.1f s, %4d over %.1f s\n", qPrintable(it.key()),
                    seconds(it.value().longest), it.value().overListed, seconds(kListedStallMs), it.value().overBound,
                    seconds(kMaxStallMs));
    }
    std::printf("event loop in runs      longest stall %s; %d over %.1f s (not bounded: see bench/window_load)\n",
                qPrintable(stallText(watch.longestInRun)), watch.stallsInRun, seconds(kListedStallMs));

    std::printf("critical boxes          %d; other modal dialogs %d\n", criticalBoxes, dialogs);
    if (!g_messages.isEmpty()) {
        std::printf("Qt warnings             %lld distinct\n", static_cast<long long>(g_messages.size()));
        int shown = 0;
        for (auto it = g_messages.cbegin(); it != g_messages.cend() && shown < 10; ++it, ++shown)
            std::printf("  %5d x %s\n", it.value(), qPrintable(it.key()));
    }

    if (rounds < options.runs)
        failures << u"only %1 of %2 rounds done"_s.arg(rounds).arg(options.runs);
    if (growthKib > kMaxGrowthKib)
        failures << u"memory grew by %1 MiB"_s.arg(mib(growthKib), 0, 'f', 1);
    if (endDescriptors.size() > baselineDescriptors.size() + kMaxExtraDescriptors)
        failures << u"%1 more file descriptors"_s.arg(endDescriptors.size() - baselineDescriptors.size());
    if (watch.longestOutside.ms > kMaxStallMs)
        failures << u"a stall of %1 s outside the runs"_s.arg(seconds(watch.longestOutside.ms), 0, 'f', 3);
    for (qsizetype i = 0; i < std::min<qsizetype>(failures.size(), 20); ++i)
        std::printf("FAILED: %s\n", qPrintable(failures[i]));
    if (failures.size() > 20)
        std::printf("FAILED: %lld more\n", static_cast<long long>(failures.size() - 20));
    if (failures.isEmpty())
        std::printf("within bounds\n");
    // The window goes away after this: a box it shows then must not block either, and must not
    // reach what the hooks above refer to.
    ModalDialogs::setCriticalHook([](QWidget*, const QString& title, const QString& text) {
        std::fprintf(stderr, "window_soak: critical box while closing \"%s\": %s\n", qPrintable(title),
                     qPrintable(text));
    });
    ModalDialogs::setExecHook([](QDialog&) { return int(QDialog::Rejected); });
    return failures.isEmpty() ? 0 : 1;
}
