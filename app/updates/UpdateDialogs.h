// The update dialogs: the offer of a newer release (UpdateDialog) and the notice that the running
// version is the latest (NoUpdateDialog), plus the seam through which they and the main window's
// update flow open web addresses and message boxes. GUI thread only.
#pragma once

#include "updates/UpdateManifestRules.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QCheckBox;
class QWidget;

// Where the update UI meets the outside world. Tests replace both hooks, so that no browser opens
// and no message box waits for a click.
class UpdateUiHooks
{
public:
    UpdateUiHooks() = delete;

    enum class MessageKind { Information, Warning };
    using UrlOpener = std::function<void(const QUrl& url)>;
    using MessageShower
        = std::function<void(QWidget* parent, MessageKind kind, const QString& title, const QString& text)>;

    // An empty function restores the default: the system's web browser, a modal QMessageBox.
    static void setUrlOpener(UrlOpener opener);
    static void setMessageShower(MessageShower shower);

    static void openUrl(const QUrl& url);
    // Shows the text as plain text: failure texts carry words from the server.
    static void showMessage(QWidget* parent, MessageKind kind, const QString& title, const QString& text);

    // A web address from the update server, when it is a non-empty text holding an absolute http or
    // https address with a host. Anything else (file:, a local path, javascript:, ...) gives no value:
    // the server's word must not make the application open local files or run scripts.
    static std::optional<QUrl> webAddress(const UpdateManifest& value);
};

// The download size as the update dialog shows it: a text unchanged; a number of bytes as "{n} bytes",
// "{x.x} KB", "{x.x} MB" or "{x.xx} GB" (steps of 1024, halfway cases to the even last digit). Empty,
// meaning no row, for a missing value, null, an empty text, or any other kind of value.
QString updateSizeText(const UpdateManifest& size);

// Offers a newer release. The buttons store the check box's state (and, for "Skip This Version", the
// version) in Global::Updates; Escape and the title bar's close control store nothing.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // version_data is the manifest that the checker found newer; current_version the running version.
    UpdateDialog(const UpdateManifest& version_data, const QString& current_version, QWidget* parent = nullptr);

private:
    void downloadNow();
    void skipThisVersion();
    void remindMeLater();
    void closeDialog();
    void viewReleaseNotes();

    void storeCheckOnStartup();
    // The manifest's entry for the running system's PlatformKey, detected afresh at each call; null
    // when there is none or it is not an object.
    const UpdateManifest* platformEntry() const;

    const UpdateManifest version_data;
    const QString current_version;
    QCheckBox* m_checkOnStartup = nullptr;
};

// Tells that the running version is the latest. "OK" accepts.
class NoUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NoUpdateDialog(const QString& current_version, QWidget* parent = nullptr);

private:
    const QString current_version;
};
