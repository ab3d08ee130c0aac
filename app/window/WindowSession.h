// What the main window remembers between sessions and its place on the screen: the analysis
// settings (through the settings table), the file dialogs' folders, the geometry and the splitters'
// sizes in the settings store; the window fitted to and centred on the screen. GUI thread only.
#pragma once

#include <QString>
#include <memory>

class FileDialogs;
class QMainWindow;
class QRect;
class QSettings;
class QSplitter;
class SettingsPanel;

class WindowSession
{
public:
    // Everything stays the window's. settingsFile is an INI file, or when empty the platform's
    // per-user store under the application object's organisation and application names.
    WindowSession(QMainWindow& window, QSplitter* mainSplitter, QSplitter* tablesSplitter, SettingsPanel& settings,
                  FileDialogs& dialogs, QString settingsFile);

    // Writes what the window remembers into the store.
    void save() const;
    // Puts what the store remembers back; a stored value that is not valid any more keeps the
    // default, and stored geometry that does not fit the screen is refitted.
    void restore();
    // Moves the window so that its frame's centre lies on the centre of the primary screen's
    // available area.
    void center();
    // Sizes the window to 1344 x 756, or where the primary screen's available area is smaller, so
    // that its frame fills that area, then centres it.
    void fitToScreen();
    // The window has been shown: its frame is known from now on.
    void shown();

private:
    QMainWindow& m_window;
    QSplitter* m_mainSplitter;
    QSplitter* m_tablesSplitter;
    SettingsPanel& m_settings;
    FileDialogs& m_dialogs;
    QString m_settingsFile;
    bool m_firstShow = true;
    bool m_refitOnShow = false;

    std::unique_ptr<QSettings> openSettings() const;
    // Whether frame lies inside the available area of the screen it is on.
    static bool fitsScreen(const QRect& frame);
};
