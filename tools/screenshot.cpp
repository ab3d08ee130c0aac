// Takes the README's screenshots: starts the application as its entry does, loads the demo corpus
// into the target and reference lists, presses Start, waits for the run and saves a picture of the
// window (screenshot.png); then chooses the keyword "paul" and saves the window with its
// concordance (concordance.png), opens the text view of Philemon at its first "Paul"
// (text-view.png), and shows the three charts with "paul" still chosen (charts-ranking.png,
// charts-keyword-map.png, charts-dispersion.png). Run by scripts/screenshot under a virtual X
// server; GUI thread only.
//   zizezir_screenshot OUTPUT_FOLDER TARGET_FOLDER REFERENCE_FOLDER
#include "charts/ChartsWindow.h"
#include "concordance/ConcordancePanel.h"
#include "concordance/TextViewDialog.h"
#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "window/Global.h"
#include "window/MainWindow.h"
#include "window/SetupMain.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

QStringList textFilesIn(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
        paths << dir.absoluteFilePath(name);
    return paths;
}

// Lets the event loop run until done() holds or the time is up.
template <typename Done>
bool waitFor(Done done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zizezir_screenshot OUTPUT_FOLDER TARGET_FOLDER REFERENCE_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QString targetFolder = QString::fromLocal8Bit(argv[2]);
    const QString referenceFolder = QString::fromLocal8Bit(argv[3]);

    // The window gets only the program name, as it does when started from the menu.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    // No update check (its dialogs would end up in the picture), and logs in a throwaway folder
    // rather than in the project's resource folder.
    Global::Updates::checkOnStartup = false;
    QTemporaryDir logFolder;
    using namespace Global;
    const MainSetup setup
        = setupMain(qtArgc, qtArgv, About::ORG_NAME, About::ORG_DOMAIN, About::APP_NAME, Version::APP_VERSION,
                    Version::RELEASE_DATE, Version::RELEASE_YEAR, About::DESCRIPTION, [&logFolder] {
                        BaseNamesPlatform platform = BaseNamesPlatform::running();
                        platform.build = BaseNamesPlatform::Build::Development;
                        platform.projectFolder = logFolder.path();
                        return std::make_unique<MainWindow>(GetBaseNames(platform));
                    });
    if (!setup.window || !logFolder.isValid())
        return 1;
    MainWindow& window = *setup.window;

    const QStringList targets = textFilesIn(targetFolder);
    const QStringList references = textFilesIn(referenceFolder);
    if (targets.isEmpty() || references.isEmpty()) {
        std::fprintf(stderr, "zizezir_screenshot: no .txt files in the target or reference folder\n");
        return 1;
    }
    window.listWidgetTarCorpus->addFiles(targets);
    window.listWidgetRefCorpus->addFiles(references);
    waitFor([&window] { return window.isVisible(); }, 5000);

    window.pushButtonStart->click();
    if (!window.run->workThread) {
        std::fprintf(stderr, "zizezir_screenshot: Start did not start a run\n");
        return 1;
    }
    const bool finished
        = waitFor([&window] { return !window.run->workThread && window.pushButtonStart->isEnabled(); }, 120000);
    if (!finished) {
        std::fprintf(stderr, "zizezir_screenshot: the run did not finish in two minutes\n");
        return 1;
    }
    if (window.tableWidgetResults->rowCount() != targets.size()) {
        std::fprintf(stderr, "zizezir_screenshot: the run ranked %d of %d files\n",
                     window.tableWidgetResults->rowCount(), static_cast<int>(targets.size()));
        return 1;
    }
    // Let the tables fit their columns and repaint before each picture is taken.
    auto save = [&output](QWidget& widget, const char* name) {
        waitFor([] { return false; }, 500);
        const QPixmap picture = widget.grab();
        const QString path = output.filePath(QString::fromLatin1(name));
        if (!picture.save(path, "PNG")) {
            std::fprintf(stderr, "zizezir_screenshot: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("zizezir_screenshot: %s, %d x %d pixels\n", name, picture.width(), picture.height());
        return true;
    };
    if (!save(window, "screenshot.png"))
        return 1;

    // The concordance of "paul", chosen in the keyword table as a user would.
    for (int row = 0; row < window.tableWidgetKeywords->rowCount(); ++row) {
        if (window.tableWidgetKeywords->cellText(row, 0) == QStringLiteral("paul"))
            window.tableWidgetKeywords->setCurrentCell(row, 0);
    }
    ConcordancePanel* panel = window.concordance->concordancePanel;
    if (!waitFor([&] { return window.concordance->concordanceDock->isVisible() && !panel->isSearching(); }, 20000)
        || panel->model->rowCount() == 0) {
        std::fprintf(stderr, "zizezir_screenshot: the concordance of \"paul\" did not fill\n");
        return 1;
    }
    // The dock as it opens, below the tables, in a window that keeps its size.
    if (!save(window, "concordance.png"))
        return 1;

    // Philemon's keywords in its text, at its first "Paul".
    const QString philemon = QDir(targetFolder).absoluteFilePath(QStringLiteral("18 Philemon.txt"));
    QFile file(philemon);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const qsizetype paul = bytes.indexOf("Paul");
    if (paul < 0) {
        std::fprintf(stderr, "zizezir_screenshot: no \"Paul\" in %s\n", qPrintable(philemon));
        return 1;
    }
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; // the view counts bytes of the decoded text
    window.showTextAt(philemon, paul - mark, paul - mark + 4);
    TextViewDialog* view = nullptr;
    const bool loaded = waitFor(
        [&] {
            for (TextViewDialog* v : window.findChildren<TextViewDialog*>())
                if (v->path() == philemon && v->isLoaded())
                    view = v;
            return view != nullptr;
        },
        20000);
    if (!loaded) {
        std::fprintf(stderr, "zizezir_screenshot: the text view of %s did not open\n", qPrintable(philemon));
        return 1;
    }
    view->resize(1500, 700);
    if (!save(*view, "text-view.png"))
        return 1;
    view->close();

    // The charts, with the keyword chosen above in the dispersion plot.
    window.showCharts();
    ChartsWindow& charts = *window.charts->chartsWindow;
    charts.resize(1200, 800);
    if (!waitFor([&] { return charts.isVisible() && !charts.isSearching(); }, 60000)
        || charts.dispersionTickCount() == 0) {
        std::fprintf(stderr, "zizezir_screenshot: the dispersion of \"paul\" did not fill\n");
        return 1;
    }
    const std::pair<ChartsWindow::Chart, const char*> pictures[] = {
        {ChartsWindow::Ranking, "charts-ranking.png"},
        {ChartsWindow::KeywordMap, "charts-keyword-map.png"},
        {ChartsWindow::Dispersion, "charts-dispersion.png"},
    };
    for (const auto& [chart, name] : pictures) {
        charts.tabs->setCurrentIndex(chart);
        if (!save(charts, name))
            return 1;
    }
    charts.close();

    // What the New Testament avoids: the second page beside the keywords, strongest G2 first, with
    // the concordance closed to give the tables the window.
    window.concordance->concordanceDock->hide();
    window.tabWidgetKeywords->setCurrentWidget(window.tableWidgetNegativeKeywords);
    window.tableWidgetNegativeKeywords->sortByColumn(3, Qt::DescendingOrder);
    if (window.tableWidgetNegativeKeywords->rowCount() == 0) {
        std::fprintf(stderr, "zizezir_screenshot: no negative keywords\n");
        return 1;
    }
    if (!save(window, "negative-keywords.png"))
        return 1;

    // Key phrases: the same corpora with 2 to 4 word sequences as the unit, and the concordance of
    // "holy ghost" chosen in the keyword table.
    window.tabWidgetKeywords->setCurrentWidget(window.tableWidgetKeywords);
    window.comboBoxUnit->setCurrentText(QStringLiteral("2 to 4 word sequences"));
    window.pushButtonStart->click();
    if (!waitFor([&window] { return !window.run->workThread && window.pushButtonStart->isEnabled(); }, 120000)) {
        std::fprintf(stderr, "zizezir_screenshot: the run of word sequences did not finish in two minutes\n");
        return 1;
    }
    for (int row = 0; row < window.tableWidgetKeywords->rowCount(); ++row) {
        if (window.tableWidgetKeywords->cellText(row, 0) == QStringLiteral("holy ghost"))
            window.tableWidgetKeywords->setCurrentCell(row, 0);
    }
    if (!waitFor([&] { return window.concordance->concordanceDock->isVisible() && !panel->isSearching(); }, 20000)
        || panel->model->rowCount() == 0) {
        std::fprintf(stderr, "zizezir_screenshot: the concordance of \"holy ghost\" did not fill\n");
        return 1;
    }
    if (!save(window, "key-phrases.png"))
        return 1;

    std::printf("zizezir_screenshot: %d target and %d reference files\n", static_cast<int>(targets.size()),
                static_cast<int>(references.size()));
    return 0;
}
