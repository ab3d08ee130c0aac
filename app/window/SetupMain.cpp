// Start-up; see SetupMain.h.
#include "window/SetupMain.h"

#include "common/ModalDialogs.h"
#include "files/GetBaseNames.h"
#include "window/MainWindow.h"

#include <cstdio>
#include <stdexcept>

// The order of steps matters: widgets, including the error box createMainWindow may show, need a
// live QApplication. If an exception leaves this function, unwinding destroys the application
// object with setup.
MainSetup setupMain(int& argc, char** argv, const QString& org_name, const QString& org_domain, const QString& app_name,
                    const QString& version, const QString& releaseDate, const QString& releaseYear,
                    const QString& description, const MainWindowFactory& makeWindow)
{
    MainSetup setup;
    setup.app = std::make_unique<QApplication>(argc, argv);
    // Set before the window is built, because a QSettings created without a file name, as in
    // WindowSession::openSettings, finds its store by these names.
    QApplication::setOrganizationName(org_name);
    QApplication::setOrganizationDomain(org_domain);
    QApplication::setApplicationName(app_name);
    QApplication::setApplicationVersion(version);

#ifdef Q_OS_LINUX
    // Asked for by name; where Qt has no such style the call returns null and changes nothing.
    QApplication::setStyle(QStringLiteral("Cleanlooks"));
#endif

    setup.window = createMainWindow(makeWindow, app_name);
    // Null here means the failure has already been reported to the user.
    if (setup.window)
        presentMainWindow(*setup.window, app_name, releaseDate, releaseYear, description);
    return setup;
}

std::unique_ptr<MainWindow> createMainWindow(const MainWindowFactory& makeWindow, const QString& app_name)
{
    std::unique_ptr<MainWindow> window;
    try {
        window = makeWindow();
    } catch (const GetBaseNamesError& error) {
        // Without its per-user folder the window has nowhere to write its logs; say why, rather
        // than end with an uncaught exception.
        ModalDialogs::critical(nullptr, app_name + QStringLiteral(" Error"), QString::fromUtf8(error.what()));
        return nullptr;
    }
    // An empty result is a caller's mistake rather than a problem with the user's folders, so it
    // throws instead of showing a box.
    if (!window)
        throw std::invalid_argument("setupMain: the window factory returned no window");
    return window;
}

void presentMainWindow(MainWindow& window, const QString& app_name, const QString& releaseDate,
                       const QString& releaseYear, const QString& description)
{
    try {
        window.setCopyright(releaseYear);
        // Both markers are filled in one pass, so a "%2" inside releaseDate would stay as text.
        window.setReleaseDate(QStringLiteral("%1, %2").arg(releaseDate, releaseYear));
        window.setInitialDescription(description);
        window.setWindowTitle(app_name);
        // Comes last, so a failure in an earlier step leaves the window unshown, though the caller
        // still owns it.
        window.showNormal();
    } catch (...) {
        std::fputs("failed\n", stdout);
        // Redirected output may be buffered, and the process carries on, so the word is pushed out
        // now.
        std::fflush(stdout);
    }
}
