// The update dialogs and the update UI's seam; see UpdateDialogs.h.
#include "updates/UpdateDialogs.h"

#include "updates/UpdatePlatform.h"
#include "window/Global.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <charconv>

using namespace Qt::Literals::StringLiterals;
using Global::About;
using Global::Updates;

namespace {

// Builds the two update dialogs and sends the addresses they open and the messages they show
// through two replaceable functions, kept in function-local statics that the setters assign and
// that are consulted at each call. The offer dialog copies the manifest, turns it into rows once
// in its constructor and reads it again when a button is clicked. JSON of an unexpected shape
// makes a lookup give null, which ends in an omitted row, a fallback text or a warning. The hooks
// and Global::Updates are used without locking, so all of this belongs on the GUI thread.
UpdateUiHooks::UrlOpener& urlOpener()
{
    static UpdateUiHooks::UrlOpener opener;
    return opener;
}

// Returns a reference so that setMessageShower() assigns the same object that showMessage() tests.
// It starts as an empty function, which selects the built-in box.
UpdateUiHooks::MessageShower& messageShower()
{
    static UpdateUiHooks::MessageShower shower;
    return shower;
}

// A manifest value as a label shows it: a text unchanged, anything else in its JSON form.
QString displayText(const UpdateManifest& value)
{
    // Texts are split off because dump() would put quotes around them; the number 7 becomes 7 and
    // an array its JSON text.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// The member key of an object, or null when the value is no object or lacks the key.
const UpdateManifest* member(const UpdateManifest& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer leads into object itself, so it is valid only while object lives unchanged;
    // never pass a temporary.
    return it == object.end() ? nullptr : &*it;
}

// Correctly rounded fixed-point text; a value exactly halfway takes the even last digit.
QString fixed(double value, int decimals)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is a point everywhere. With one decimal,
    // 1.25 gives 1.2 and 1.75 gives 1.8.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the length has to come from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // the manifest's texts are never read as markup
    return label;
}

QFrame* separator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* informationIcon(const QStyle* style)
{
    auto* icon = new QLabel;
    icon->setPixmap(style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Hooks

void UpdateUiHooks::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void UpdateUiHooks::setMessageShower(MessageShower shower)
{
    messageShower() = std::move(shower);
}

void UpdateUiHooks::openUrl(const QUrl& url)
{
    // Calling an empty std::function throws, so the test must come before the call.
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void UpdateUiHooks::showMessage(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    if (messageShower()) {
        messageShower()(parent, kind, title, text);
        return;
    }
    QMessageBox box(kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent);
    // Must precede exec(): by default a message box guesses the format and would render text that
    // looks like HTML.
    box.setTextFormat(Qt::PlainText);
    // Blocks in its own event loop until the box is closed, so callers go on only after the user
    // has answered.
    box.exec();
}

std::optional<QUrl> UpdateUiHooks::webAddress(const UpdateManifest& value)
{
    // The type test comes first because get_ref throws when the value is not a string.
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return std::nullopt;
    // StrictMode makes a malformed address invalid, where the default mode would try to repair it.
    const QUrl url(QString::fromStdString(value.get<std::string>()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || (scheme != "https"_L1 && scheme != "http"_L1) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString updateSizeText(const UpdateManifest& size)
{
    if (size.is_string())
        return QString::fromStdString(size.get<std::string>());
    if (!size.is_number())
        return {};

    // Whole numbers below 1024 are shown exactly, whatever their width.
    const bool smallInteger = size.is_number_unsigned() ? size.get<std::uint64_t>() < 1024
                                                        : size.is_number_integer() && size.get<std::int64_t>() < 1024;
    // Unsigned values are read as unsigned above because is_number_integer() is true for them too:
    // 18446744073709551615 read as signed would be -1 and pass as small.
    if (smallInteger)
        return QString::fromStdString(size.dump()) + u" bytes"_s;
    // Only integers from 1024 up and floating-point values get here, so the next branch serves
    // small fractions: 512.5 gives "512.5 bytes".
    const double n = size.get<double>();
    if (n < 1024)
        return QString::fromStdString(size.dump()) + u" bytes"_s;
    // 1536 / 1024 gives "1.5 KB"; 1280 / 1024 is 1.25, a halfway case, and gives "1.2 KB".
    if (n < 1048576)
        return fixed(n / 1024, 1) + u" KB"_s;
    if (n < 1073741824)
        return fixed(n / 1048576, 1) + u" MB"_s;
    // Gigabytes get two decimals: 1610612736 / 1073741824 gives "1.50 GB".
    return fixed(n / 1073741824, 2) + u" GB"_s;
}

// ---------------------------------------------------------------------------------------------------------------
// UpdateDialog

UpdateDialog::UpdateDialog(const UpdateManifest& version_data, const QString& current_version, QWidget* parent)
    : QDialog(parent)
    , version_data(version_data)
    , current_version(current_version)
{
    // In this body version_data names the parameter, while platformEntry() reads the member, which
    // the initializer list has already filled.
    setWindowTitle(u"Update Available"_s);
    setModal(true);
    setMinimumSize(720, 320);
    setMaximumSize(920, 560);
    resize(760, 380);

    // The widgets and nested layouts below are created without a parent; adding them under this
    // layout hands them to the dialog, which deletes them with itself.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    // Header: icon, title and subtitle.
    auto* header = new QHBoxLayout;
    header->addWidget(informationIcon(style()));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(u"A new version of %1 is available!"_s.arg(About::APP_NAME));
    title->setWordWrap(true);
    QFont titleFont = QApplication::font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* subtitle = new QLabel(u"Would you like to download it now?"_s);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    titles->addStretch();
    header->addLayout(titles);
    header->addStretch();
    layout->addLayout(header);

    layout->addWidget(separator());

    // What is offered; each row only when there is something to show.
    auto* grid = new QGridLayout;
    grid->setObjectName(u"infoGrid"_s);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    int rows = 0;
    // rows advances only when a row is added, so an omitted value leaves no gap: without a build,
    // the release date takes row 2 instead of 3. It is captured by reference, so the lambda must
    // not outlive the constructor.
    const auto addRow = [grid, &rows](const QString& caption, QLabel* value) {
        grid->addWidget(plainLabel(caption), rows, 0, Qt::AlignRight);
        grid->addWidget(value, rows, 1);
        ++rows;
    };
    addRow(u"Current Version:"_s, plainLabel(current_version));
    const UpdateManifest* version = member(version_data, "version");
    QLabel* newVersion = plainLabel(version != nullptr ? displayText(*version) : u"Unknown"_s);
    QFont bold = newVersion->font();
    bold.setBold(true);
    newVersion->setFont(bold);
    addRow(u"New Version:"_s, newVersion);
    const UpdateManifest* entry = platformEntry();
    // A missing or null build adds no row, but a build of 0 is shown, since the test is for null
    // and not isEmptyValue().
    if (const UpdateManifest* build = entry != nullptr ? member(*entry, "build") : nullptr;
        build != nullptr && !build->is_null())
        addRow(u"New Build:"_s, plainLabel(displayText(*build)));
    if (const UpdateManifest* date = member(version_data, "release_date"))
        addRow(u"Release Date:"_s, plainLabel(displayText(*date)));
    if (const UpdateManifest* size = entry != nullptr ? member(*entry, "size") : nullptr) {
        // A size of an unusable kind comes back as an empty text and so adds no row.
        if (const QString text = updateSizeText(*size); !text.isEmpty())
            addRow(u"Download Size:"_s, plainLabel(text));
    }
    layout->addLayout(grid);

    auto* notes = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), u"View Release Notes"_s);
    // Only the key's presence counts here; viewReleaseNotes() checks the value itself on the
    // click.
    notes->setEnabled(member(version_data, "release_notes_url") != nullptr);
    connect(notes, &QPushButton::clicked, this, &UpdateDialog::viewReleaseNotes);
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(notes);
    layout->addLayout(notesRow);

    layout->addWidget(separator());

    m_checkOnStartup = new QCheckBox(u"Automatically check for updates on startup"_s);
    // The setting is read once here; toggling the box changes nothing until storeCheckOnStartup()
    // writes it back.
    m_checkOnStartup->setChecked(Updates::checkOnStartup);
    layout->addWidget(m_checkOnStartup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* download = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), u"Download Now"_s);
    download->setDefault(true);
    auto* skip = new QPushButton(u"Skip This Version"_s);
    auto* later = new QPushButton(u"Remind Me Later"_s);
    auto* close = new QPushButton(u"Close"_s);
    for (QPushButton* button : {download, skip, later, close})
        buttons->addWidget(button);
    connect(download, &QPushButton::clicked, this, &UpdateDialog::downloadNow);
    connect(skip, &QPushButton::clicked, this, &UpdateDialog::skipThisVersion);
    connect(later, &QPushButton::clicked, this, &UpdateDialog::remindMeLater);
    connect(close, &QPushButton::clicked, this, &UpdateDialog::closeDialog);
    layout->addLayout(buttons);
}

// Gives null at the first lookup that fails. The result points into the const member version_data,
// so it stays valid as long as the dialog.
const UpdateManifest* UpdateDialog::platformEntry() const
{
    const UpdateManifest* platforms = member(version_data, "platforms");
    if (platforms == nullptr)
        return nullptr;
    // The temporary string lives to the end of this full expression, so c_str() is good for the
    // whole lookup.
    const UpdateManifest* entry = member(*platforms, UpdateCheck::_get_platform_name().toStdString().c_str());
    return entry != nullptr && entry->is_object() ? entry : nullptr;
}

void UpdateDialog::storeCheckOnStartup()
{
    Updates::checkOnStartup = m_checkOnStartup->isChecked();
}

// The check box is stored before the address is looked up, so its state is kept even when no
// address is found.
void UpdateDialog::downloadNow()
{
    storeCheckOnStartup();
    const UpdateManifest* entry = platformEntry();
    const UpdateManifest* url = entry != nullptr ? member(*entry, "url") : nullptr;
    // A missing platform entry, a missing "url" and an address that webAddress() refuses all end
    // as nullopt, so one warning covers them.
    const std::optional<QUrl> address = url != nullptr ? UpdateUiHooks::webAddress(*url) : std::nullopt;
    if (!address) {
        UpdateUiHooks::showMessage(this, UpdateUiHooks::MessageKind::Warning, u"Download Error"_s,
                                   u"Could not determine the download URL for your platform."_s);
        // Returns without accept(), leaving the dialog open for another choice.
        return;
    }
    UpdateUiHooks::openUrl(*address);
    UpdateUiHooks::showMessage(this, UpdateUiHooks::MessageKind::Information, u"Download Started"_s,
                               u"Your browser has been opened to download the update.\n\n"
                               u"Please install the new version after the download completes."_s);
    accept();
}

void UpdateDialog::skipThisVersion()
{
    storeCheckOnStartup();
    const UpdateManifest* version = member(version_data, "version");
    // Keeps the version as the dialog displays it, except that a missing one is stored as an empty
    // text and not as "Unknown".
    Updates::skippedVersion = version != nullptr ? displayText(*version) : QString();
    accept();
}

// Leaves skippedVersion as it was, which is what sets this apart from skipThisVersion().
void UpdateDialog::remindMeLater()
{
    storeCheckOnStartup();
    accept();
}

// Ends with reject() where the other closing buttons accept, so the dialog's result tells them
// apart.
void UpdateDialog::closeDialog()
{
    storeCheckOnStartup();
    reject();
}

void UpdateDialog::viewReleaseNotes()
{
    const UpdateManifest* url = member(version_data, "release_notes_url");
    // A missing or refused address opens nothing and shows no message.
    if (const std::optional<QUrl> address = url != nullptr ? UpdateUiHooks::webAddress(*url) : std::nullopt)
        UpdateUiHooks::openUrl(*address);
}

// ---------------------------------------------------------------------------------------------------------------
// NoUpdateDialog

NoUpdateDialog::NoUpdateDialog(const QString& current_version, QWidget* parent)
    : QDialog(parent)
    , current_version(current_version)
{
    setWindowTitle(u"No Updates Available"_s);
    setModal(true);
    setMinimumSize(560, 220);
    setMaximumSize(760, 340);
    resize(600, 240);

    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    header->addWidget(informationIcon(style()));
    // Both values go into one arg() call, which replaces in a single pass; with chained calls a
    // "%2" inside the first value would be replaced too.
    QLabel* text = plainLabel(
        u"You are running the latest version of %1.\n\nCurrent version: %2"_s.arg(About::APP_NAME, current_version));
    text->setWordWrap(true);
    header->addWidget(text);
    header->addStretch();
    layout->addLayout(header);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(u"OK"_s);
    ok->setDefault(true);
    // Connected straight to accept(), as this dialog has no setting to store.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}
