#include "window/WindowSession.h"

#include "files/FileDialogs.h"
#include "settings/SettingsPanel.h"
#include "settings/WindowSettings.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize DEFAULT_WINDOW_SIZE {1344, 756};
const QString GEOMETRY_KEY = u"window/geometry"_s;
const QString FRAME_KEY = u"window/frame"_s;
const QString MAIN_SPLITTER_KEY = u"window/mainSplitter"_s;
const QString TABLES_SPLITTER_KEY = u"window/tablesSplitter"_s;

} // namespace

WindowSession::WindowSession(QMainWindow& window, QSplitter* mainSplitter, QSplitter* tablesSplitter,
                             SettingsPanel& settings, FileDialogs& dialogs, QString settingsFile)
    : m_window(window)
    , m_mainSplitter(mainSplitter)
    , m_tablesSplitter(tablesSplitter)
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_settingsFile(std::move(settingsFile))
{ }

void WindowSession::center()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = m_window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window.move(frame.topLeft());
}

std::unique_ptr<QSettings> WindowSession::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

void WindowSession::save() const
{
    const std::unique_ptr<QSettings> store = openSettings();
    storeWidgetSettings(*store, m_settings.widgetSettings());
    m_dialogs.save(*store);
    store->setValue(GEOMETRY_KEY, m_window.saveGeometry());
    store->setValue(FRAME_KEY, m_window.frameGeometry());
    store->setValue(MAIN_SPLITTER_KEY, m_mainSplitter->saveState());
    store->setValue(TABLES_SPLITTER_KEY, m_tablesSplitter->saveState());
}

void WindowSession::restore()
{
    const std::unique_ptr<QSettings> store = openSettings();
    m_settings.applyWidgetSettings(readWidgetSettings(*store, m_settings.widgetSettings(), m_settings.ranges()));
    m_dialogs.restore(*store);
    // restoreState refuses what is not a state of its own and leaves the sizes as they are.
    m_mainSplitter->restoreState(store->value(MAIN_SPLITTER_KEY).toByteArray());
    m_tablesSplitter->restoreState(store->value(TABLES_SPLITTER_KEY).toByteArray());
    // restoreGeometry moves a window that would miss the screen back onto it, but does not fit or
    // centre it; so the frame as it was is checked first.
    const QByteArray geometry = store->value(GEOMETRY_KEY).toByteArray();
    if (geometry.isEmpty() || !fitsScreen(store->value(FRAME_KEY).toRect()) || !m_window.restoreGeometry(geometry)
        || !fitsScreen(m_window.frameGeometry()))
        fitToScreen();
}

void WindowSession::fitToScreen()
{
    m_window.setWindowState(m_window.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame's size is known once the window has been shown; before that it counts as none.
        const QSize frame = m_window.frameGeometry().size() - m_window.geometry().size();
        m_window.resize(DEFAULT_WINDOW_SIZE.boundedTo(screen->availableGeometry().size() - frame));
    } else {
        m_window.resize(DEFAULT_WINDOW_SIZE);
    }
    center();
    m_refitOnShow = !m_window.isVisible();
}

bool WindowSession::fitsScreen(const QRect& frame)
{
    if (QGuiApplication::primaryScreen() == nullptr)
        return true;
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    return screen != nullptr && screen->availableGeometry().contains(frame);
}

void WindowSession::shown()
{
    // The frame is known from now on: a window fitted without it is fitted again, so that it is
    // centred exactly, and so is a restored one whose frame turns out to stick out of the screen.
    const bool firstShow = std::exchange(m_firstShow, false);
    const bool refit = std::exchange(m_refitOnShow, false);
    if (refit
        || (firstShow && !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            && !fitsScreen(m_window.frameGeometry())))
        fitToScreen();
}
