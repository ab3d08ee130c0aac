// Start-up: creates the application object and the main window, hands the window its identity
// texts and shows it. Called once by the program entry, on the main (GUI) thread.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

class MainWindow;

// What the program entry keeps for the life of the process. The window is declared last, so it is
// destroyed before the application object.
struct MainSetup
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<MainWindow> window;
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindow>()>;

// Creates the application object from argc and argv (the process's own; they must outlive it),
// names it (organisation name and domain, application name, version), asks for the "Cleanlooks"
// style on Linux, builds the window through createMainWindow and hands it to presentMainWindow.
// When the window cannot be built for want of its per-user folders, the result holds the
// application object and no window; the entry then ends with a non-zero code.
MainSetup setupMain(int& argc, char** argv, const QString& org_name, const QString& org_domain, const QString& app_name,
                    const QString& version, const QString& releaseDate, const QString& releaseYear,
                    const QString& description, const MainWindowFactory& makeWindow);

// Builds the window through makeWindow. A GetBaseNamesError (a per-user folder or seed file that
// cannot be prepared) becomes a critical box titled "{app_name} Error" with the error's message,
// and no window is returned. A factory that returns no window throws std::invalid_argument; other
// exceptions propagate.
std::unique_ptr<MainWindow> createMainWindow(const MainWindowFactory& makeWindow, const QString& app_name);

// Hands the window its copyright year, the release-date text "{releaseDate}, {releaseYear}" and the
// description, titles it app_name and shows it. Never throws: if any of this fails, "failed" goes
// to standard output and the rest is skipped, so that the event loop still runs.
void presentMainWindow(MainWindow& window, const QString& app_name, const QString& releaseDate,
                       const QString& releaseYear, const QString& description);
