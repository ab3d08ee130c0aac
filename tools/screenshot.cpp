// Takes the README's screenshot: starts the application as its entry does, loads the demo corpus
// into the target and reference lists, presses Start, waits for the run and saves a picture of the
// window. Run by scripts/screenshot under a virtual X server; GUI thread only.
//   zizezir_screenshot OUTPUT.png TARGET_FOLDER REFERENCE_FOLDER
#include "CopyContentsTableWidget.h"
#include "Global.h"
#include "MainWindow.h"
#include "helpers/ListWidgetDragDrop.h"
#include "helpers/SetupMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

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
        std::fprintf(stderr, "usage: zizezir_screenshot OUTPUT.png TARGET_FOLDER REFERENCE_FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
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
    if (!window.workThread) {
        std::fprintf(stderr, "zizezir_screenshot: Start did not start a run\n");
        return 1;
    }
    const bool finished
        = waitFor([&window] { return !window.workThread && window.pushButtonStart->isEnabled(); }, 120000);
    if (!finished) {
        std::fprintf(stderr, "zizezir_screenshot: the run did not finish in two minutes\n");
        return 1;
    }
    if (window.tableWidgetResults->rowCount() != targets.size()) {
        std::fprintf(stderr, "zizezir_screenshot: the run ranked %d of %d files\n",
                     window.tableWidgetResults->rowCount(), static_cast<int>(targets.size()));
        return 1;
    }
    // Let the tables fit their columns and repaint before the picture is taken.
    waitFor([] { return false; }, 500);
    const QPixmap picture = window.grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "zizezir_screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("zizezir_screenshot: %d x %d pixels, %d target and %d reference files\n", picture.width(),
                picture.height(), static_cast<int>(targets.size()), static_cast<int>(references.size()));
    return 0;
}
