// The update dialogs and the window's update flow: the rows of the offer and when each shows, the
// size texts, what each button stores in Global::Updates, the refusal of addresses that are not web
// addresses, the start-up timer with its 24-hour rule, the skip rule, and what each outcome shows
// after a silent and after a manual check. URLs, message boxes and dialogs go through the hooks, so
// no browser opens and nothing waits for a click; checks go only to 127.0.0.1.
#include "common/ModalDialogs.h"
#include "updates/UpdateDialogs.h"
#include "updates/UpdatePlatform.h"
#include "updates/UpdateTimestamps.h"
#include "window/Global.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using Global::Updates;

namespace {

// One call of the message shower as the hook from init() records it, so a test can compare kind,
// title and text after the click instead of facing a modal box.
struct Message
{
    UpdateUiHooks::MessageKind kind;
    QString title;
    QString text;
};

// A manifest with "KEY" standing for this system's PlatformKey.
UpdateManifest manifest(QByteArray text)
{
    // The replacement hits each "KEY" in the text, so test data must not use these capitals for
    // anything but the platform entry. The text is taken by value, so the caller's row keeps its
    // placeholder and can be used again, as buttons() does in its two passes.
    return UpdateManifest::parse(text.replace("KEY", UpdateCheck::_get_platform_name().toUtf8()).constData());
}

// Finds a child button by its exact text, or returns null when there is none. Tests mostly use the
// result without a check, so a changed caption in the dialog has to be changed here as well.
QPushButton* button(const QWidget& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Null covers an empty cell, a spacer or nested layout (which has no widget), and a widget that is
// not a QLabel.
QLabel* labelAt(const QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

// The information grid as "Caption|Value" lines.
QStringList rows(const UpdateDialog& dialog)
{
    // The grid is found by its object name, so the dialog must keep the name "infoGrid". Without
    // such a grid the result is an empty list, which then fails the comparison in the test.
    const auto* grid = dialog.findChild<QGridLayout*>(u"infoGrid"_s);
    QStringList out;
    for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
        const QLabel* caption = labelAt(grid, row, 0);
        const QLabel* value = labelAt(grid, row, 1);
        // A row that lacks either label is left out, so it shows up in the comparison as a missing
        // line.
        if (caption != nullptr && value != nullptr)
            out << caption->text() + u'|' + value->text();
    }
    return out;
}

// A window whose paths lie in a temporary folder and whose update checks go to an address on
// 127.0.0.1 that the test chooses (by default a port where nothing listens).
class FlowWindow : public MainWindow
{
public:
    // Runs the window on a settings file and base names that both lie in dir, so the caller has to
    // keep the folder alive longer than the window.
    explicit FlowWindow(const QTemporaryDir& dir)
        : MainWindow(baseNamesIn(dir), dir.filePath(u"settings.ini"_s))
    { }

    // Static because it is called for the base class initializer, before this object's own members
    // exist.
    static GetBaseNames baseNamesIn(const QTemporaryDir& dir)
    {
        // Starts from the running system's values and overrides just the two that decide where the
        // folders lie; the other fields stay real.
        BaseNamesPlatform platform = BaseNamesPlatform::running();
        platform.build = BaseNamesPlatform::Build::Development;
        platform.projectFolder = dir.path();
        return GetBaseNames(platform);
    }

    // Records one createUpdateChecker() call: the two flags the window asked for and a guarded
    // pointer, which turns null once the checker is destroyed. Tests use it to see both that a
    // check started and when its object went away.
    struct Made
    {
        bool beta;
        bool useCache;
        QPointer<UpdateChecker> checker;
    };
    std::vector<Made> made;
    // The address and the time-out are read when a checker is created. Changing them later affects
    // the next check but not one already running, which lets secondCheckWhileFirstRuns() give its
    // two checks different servers.
    QUrl nextUrl;
    std::chrono::milliseconds nextTimeout {10000};

protected:
    UpdateChecker* createUpdateChecker(bool check_beta, bool use_cache) override
    {
        // The window becomes the checker's QObject parent, so a checker that still exists when the
        // window is destroyed is deleted with it; closingDuringACheck() depends on this. The cache
        // folder is the window's own, where writeFreshCache() puts its file.
        auto* checker = new UpdateChecker(QString(Global::Version::APP_VERSION), check_beta, updateCacheDir,
                                          nextTimeout, use_cache, UpdateChecker::Server {nextUrl, {}}, this);
        made.push_back({check_beta, use_cache, checker});
        return checker;
    }
};

// An address on 127.0.0.1 where nothing listens: a check against it fails at once.
QUrl refusedUrl()
{
    // Listening without a port number lets the system pick a free one. Closing the probe gives it
    // up again, so a connection to it is refused at once instead of running into the time-out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Read while the probe still listens, since serverPort() reports a port just for a listening
    // server.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(u"https://127.0.0.1:%1/latest_version.json"_s.arg(port));
}

} // namespace

// Qt Test runs the private slots in the order declared, fills the rows from the matching _data
// slot and calls init() before each row. Between rows the state is therefore fresh, but a test
// that loops inside one row has to clear the records itself.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void rowsAndConditions_data();
    void rowsAndConditions();
    void layout();
    void sizeTexts_data();
    void sizeTexts();
    void buttons_data();
    void buttons();
    void escapeStoresNothing();
    void refusedDownloadAddresses_data();
    void refusedDownloadAddresses();
    void releaseNotes_data();
    void releaseNotes();
    void noUpdateDialog();

    void startUpTimer_data();
    void startUpTimer();
    void skipRule_data();
    void skipRule();
    void outcomesBySilentAndManual_data();
    void outcomesBySilentAndManual();
    void manualCheckThroughTheMenu();
    void secondCheckWhileFirstRuns_data();
    void secondCheckWhileFirstRuns();
    void closingDuringACheck();

private:
    // The window refers to files in m_dir. It must be gone before the next init() replaces that
    // folder, which holds as long as tests keep it in a local variable.
    std::unique_ptr<FlowWindow> makeWindow();
    void writeFreshCache(const FlowWindow& window, const QByteArray& data);

    // Filled by the hooks that init() installs and compared by the tests afterwards.
    QList<QUrl> m_opened;
    QList<Message> m_messages;
    QStringList m_dialogs; // class name and the first label of each dialog run through ModalDialogs
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Global::Updates is shared by the whole process, so what one row stores would leak into the next
// without this reset.
void TestUpdateDialogs::init()
{
    Updates::checkOnStartup = true;
    Updates::skippedVersion.clear();
    m_opened.clear();
    m_messages.clear();
    // The three hooks capture this object, so cleanupTestCase() has to take them out before it is
    // destroyed.
    UpdateUiHooks::setUrlOpener([this](const QUrl& url) { m_opened << url; });
    UpdateUiHooks::setMessageShower(
        [this](QWidget*, UpdateUiHooks::MessageKind kind, const QString& title, const QString& text) {
            m_messages << Message {kind, title, text};
        });
    m_dialogs.clear();
    // Stands in for running the dialog: it notes the dialog and returns Rejected at once, as if
    // the user had closed it. None of its buttons is clicked, so the window's flow goes on without
    // a change to the stored preferences.
    ModalDialogs::setExecHook([this](QDialog& dialog) {
        // An entry is the class name and the window title, for example "UpdateDialog|Update
        // Available".
        m_dialogs << QString::fromLatin1(dialog.metaObject()->className()) + u'|' + dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    // An empty date means that no check has been made yet, which startUpTimer() expects to count
    // as due.
    Updates::lastCheckDate.clear();
    // Replacing the pointer deletes the previous row's folder, so no cache or settings file
    // survives into the next row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Empty functions drop the lambdas that hold a pointer to this object.
void TestUpdateDialogs::cleanupTestCase()
{
    UpdateUiHooks::setUrlOpener({});
    UpdateUiHooks::setMessageShower({});
    ModalDialogs::setExecHook({});
}

void TestUpdateDialogs::rowsAndConditions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // The size shows the formatting as well: 1536 / 1024 = 1.5, hence "1.5 KB".
    QTest::addRow("everything") << QByteArray(R"({"version": "1.5.0", "release_date": "May 1, 2026",
        "platforms": {"KEY": {"build": 3, "size": 1536, "url": "https://example.org/z"}}})")
                                << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s, u"New Build:|3"_s,
                                                u"Release Date:|May 1, 2026"_s, u"Download Size:|1.5 KB"_s};
    QTest::addRow("no build, no date, no size")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"url": "https://example.org/z"}}})")
        << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s};
    // A null build counts as absent and gives no row, just like a missing key.
    QTest::addRow("build null") << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"build": null}}})")
                                << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s};
    QTest::addRow("build as text, not coerced")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"build": "7b"}}})")
        << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s, u"New Build:|7b"_s};
    QTest::addRow("version missing") << QByteArray(R"({"platforms": {}})")
                                     << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|Unknown"_s};
    // Zero is a real size and gets a row; it must not be confused with a missing one.
    QTest::addRow("size zero shown") << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"size": 0}}})")
                                     << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s,
                                                     u"Download Size:|0 bytes"_s};
    QTest::addRow("size empty text hidden") << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"size": ""}}})")
                                            << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s};
    QTest::addRow("size ready-made text")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"KEY": {"size": "85 MB"}}})")
        << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s, u"Download Size:|85 MB"_s};
    // The release date stands at the top level of the manifest and is shown regardless of
    // platform. Build and size come from this system's entry, so another system's values must not
    // appear.
    QTest::addRow("entry of another system only")
        << QByteArray(R"({"version": "1.5.0", "release_date": "soon",
            "platforms": {"elsewhere": {"build": 3, "size": 10}}})")
        << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|1.5.0"_s, u"Release Date:|soon"_s};
    // The tags must come out as typed; rowsAndConditions() also checks that the value labels use
    // the plain text format, without which Qt could render them.
    QTest::addRow("markup shown as text")
        << QByteArray(R"({"version": "<b>2</b>", "release_date": "<img src=x>"})")
        << QStringList {u"Current Version:|1.4.0"_s, u"New Version:|<b>2</b>"_s, u"Release Date:|<img src=x>"_s};
}

void TestUpdateDialogs::rowsAndConditions()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    const UpdateDialog dialog(manifest(json), u"1.4.0"_s);
    // A mismatch ends the test here, so the loop below finds a label pair for each expected line.
    // It takes the pairs to fill the grid from row 0 without gaps.
    QCOMPARE(rows(dialog), expected);
    const auto* grid = dialog.findChild<QGridLayout*>(u"infoGrid"_s);
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(labelAt(grid, row, 1)->textFormat(), Qt::PlainText);
        // Tests the single flag, so a vertical alignment may be combined with it.
        QVERIFY(grid->itemAtPosition(row, 0)->alignment() & Qt::AlignRight);
    }
}

void TestUpdateDialogs::layout()
{
    // Set before the dialog is built, because the check box takes its first state from the
    // preference; the box is expected unticked further down.
    Updates::checkOnStartup = false;
    const UpdateDialog dialog(manifest(R"({"version": "1.5.0"})"), u"1.4.0"_s);
    QCOMPARE(dialog.windowTitle(), u"Update Available"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), QSize(720, 320));
    QCOMPARE(dialog.maximumSize(), QSize(920, 560));
    QCOMPARE(dialog.size(), QSize(760, 380));

    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(u"A new version of Zizezir is available!"_s));
    QVERIFY(texts.contains(u"Would you like to download it now?"_s));
    const auto* grid = dialog.findChild<QGridLayout*>(u"infoGrid"_s);
    QCOMPARE(grid->horizontalSpacing(), 20);
    QCOMPARE(grid->verticalSpacing(), 10);
    // Row 1 holds the new version and row 0 the current one; the new one alone of these two is
    // bold.
    QVERIFY(labelAt(grid, 1, 1)->font().bold());
    QVERIFY(!labelAt(grid, 0, 1)->font().bold());

    const auto* box = dialog.findChild<QCheckBox*>();
    QCOMPARE(box->text(), u"Automatically check for updates on startup"_s);
    QVERIFY(!box->isChecked());
    QVERIFY(button(dialog, u"Download Now"_s)->isDefault());
    for (const QString& text : {u"Skip This Version"_s, u"Remind Me Later"_s, u"Close"_s})
        QVERIFY2(button(dialog, text) != nullptr, qPrintable(text));
    // The manifest above has no release_notes_url, which is what disables this button.
    QVERIFY(!button(dialog, u"View Release Notes"_s)->isEnabled());
}

void TestUpdateDialogs::sizeTexts_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QString>("text");
    // The size is written as JSON, so a text needs its own quotes inside the C string. Units
    // change at 1024, 1024² and 1024³; KB and MB get one decimal, GB two. The unit is chosen
    // before rounding: 1048575 is still below 1 MB, and 1048575 / 1024 = 1023.999 rounds to
    // "1024.0 KB".
    const struct
    {
        const char* size;
        const char* text;
    } cases[] = {
        {"0", "0 bytes"},
        {"1023", "1023 bytes"},
        {"1024", "1.0 KB"},
        {"1280", "1.2 KB"}, // 1.25: halfway, to the even digit
        {"1536", "1.5 KB"},
        {"1048575", "1024.0 KB"},
        {"1048576", "1.0 MB"},
        {"2359296", "2.2 MB"}, // 2.25
        {"1073741824", "1.00 GB"},
        {"1207959552", "1.12 GB"}, // 1.125
        {"1476395008", "1.38 GB"}, // 1.375
        {"3.5", "3.5 bytes"},
        {"1536.0", "1.5 KB"},
        {"\"85 MB\"", "85 MB"},
        {"\"\"", ""},
        {"null", ""},
        {"true", ""},
        {"[1024]", ""},
    };
    // The JSON text doubles as the row name and is passed through "%s" so that it is not itself
    // read as a format.
    for (const auto& c : cases)
        QTest::addRow("%s", c.size) << QByteArray(c.size) << QString::fromLatin1(c.text);
}

void TestUpdateDialogs::sizeTexts()
{
    QFETCH(QByteArray, size);
    QFETCH(QString, text);
    // A bare value such as 1024 is a complete JSON document, so it can be parsed alone and handed
    // over without a manifest around it. Numbers and texts give a size text, other types an empty
    // one.
    QCOMPARE(updateSizeText(UpdateManifest::parse(size.constData())), text);
}

void TestUpdateDialogs::buttons_data()
{
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("result"); // -1: the dialog stays open
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("messages"); // "title|text"

    const QByteArray offer = R"({"version": "1.5.0", "platforms": {"KEY": {"url": "https://example.org/z.flatpak"}}})";
    // The platform entry exists but has no url. The click must then report an error and leave the
    // dialog open, so the user can still pick another button.
    const QByteArray noUrl = R"({"version": "1.5.0", "platforms": {"KEY": {"build": 2}}})";
    const QString started = u"Download Started|Your browser has been opened to download the update.\n\n"
                            u"Please install the new version after the download completes."_s;
    const QString error = u"Download Error|Could not determine the download URL for your platform."_s;

    QTest::addRow("download") << u"Download Now"_s << offer << int(QDialog::Accepted) << QString()
                              << QStringList {u"https://example.org/z.flatpak"_s} << QStringList {started};
    QTest::addRow("download without url")
        << u"Download Now"_s << noUrl << -1 << QString() << QStringList {} << QStringList {error};
    QTest::addRow("skip") << u"Skip This Version"_s << offer << int(QDialog::Accepted) << u"1.5.0"_s << QStringList {}
                          << QStringList {};
    // With no version in the manifest there is nothing to skip: the dialog closes as usual and the
    // stored text stays empty.
    QTest::addRow("skip without version") << u"Skip This Version"_s << QByteArray(R"({"platforms": {}})")
                                          << int(QDialog::Accepted) << QString() << QStringList {} << QStringList {};
    QTest::addRow("remind") << u"Remind Me Later"_s << offer << int(QDialog::Accepted) << QString() << QStringList {}
                            << QStringList {};
    // Close gives Rejected, the same result as Escape, yet it stores the check box while Escape
    // does not; see escapeStoresNothing().
    QTest::addRow("close") << u"Close"_s << offer << int(QDialog::Rejected) << QString() << QStringList {}
                           << QStringList {};
}

void TestUpdateDialogs::buttons()
{
    QFETCH(QString, buttonText);
    QFETCH(QByteArray, json);
    QFETCH(int, result);
    QFETCH(QString, skipped);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, messages);

    // Each button stores the check box, whichever way it was changed.
    for (const bool ticked : {false, true}) {
        // Starts from the opposite of the wanted value, so that equality after the click proves
        // the click stored it. For ticked = false the preference starts as true, the box is
        // unticked, and the click has to write false.
        Updates::checkOnStartup = !ticked;
        Updates::skippedVersion.clear();
        // init() does not run between the two passes, so the second would otherwise still see the
        // first one's URLs and messages.
        m_opened.clear();
        m_messages.clear();
        UpdateDialog dialog(manifest(json), u"1.4.0"_s);
        dialog.show();
        dialog.findChild<QCheckBox*>()->setChecked(ticked);
        button(dialog, buttonText)->click();

        // Holds for the download without a url too: the preference is stored although the dialog
        // stays open.
        QCOMPARE(Updates::checkOnStartup, ticked);
        QCOMPARE(Updates::skippedVersion, skipped);
        QStringList openedTexts;
        for (const QUrl& url : m_opened)
            openedTexts << url.toString();
        QCOMPARE(openedTexts, opened);
        QStringList shown;
        for (const Message& m : m_messages)
            shown << m.title + u'|' + m.text;
        QCOMPARE(shown, messages);
        if (result < 0) {
            QVERIFY(dialog.isVisible());
        } else {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), result);
        }
    }
}

void TestUpdateDialogs::escapeStoresNothing()
{
    Updates::checkOnStartup = true;
    UpdateDialog dialog(manifest(R"({"version": "1.5.0"})"), u"1.4.0"_s);
    dialog.show();
    dialog.findChild<QCheckBox*>()->setChecked(false);
    // The key goes to the dialog itself, where QDialog turns Escape into a rejection without a
    // button being clicked.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The unticked box was discarded: the preference still has the value set at the start.
    QVERIFY(Updates::checkOnStartup);
    QVERIFY(Updates::skippedVersion.isEmpty());

    // The next dialog of the run starts from the stored preference.
    Updates::checkOnStartup = false;
    const UpdateDialog next(manifest(R"({"version": "1.5.0"})"), u"1.4.0"_s);
    QVERIFY(!next.findChild<QCheckBox*>()->isChecked());
}

void TestUpdateDialogs::refusedDownloadAddresses_data()
{
    QTest::addColumn<QString>("url");
    // Each text fails as a web address in some way: another scheme, no scheme, no host, or a space
    // in the host name.
    for (const char* url :
         {"file:///etc/passwd", "/usr/bin/xterm", "C:\\Windows\\notepad.exe", "javascript:alert(1)", "https://",
          "https:///no-host", "ftp://example.org/z", "example.org/z", "https://exa mple.org", ""})
        QTest::addRow("%s", url) << QString::fromLatin1(url);
}

void TestUpdateDialogs::refusedDownloadAddresses()
{
    QFETCH(QString, url);
    UpdateManifest data = manifest(R"({"version": "1.5.0", "platforms": {"KEY": {}}})");
    // The address is set in the parsed manifest instead of being pasted into JSON text, so the
    // backslashes of the Windows path need no escaping. The key is the real platform name, because
    // manifest() has already replaced "KEY".
    data["platforms"][UpdateCheck::_get_platform_name().toStdString()]["url"] = url.toStdString();
    UpdateDialog dialog(data, u"1.4.0"_s);
    dialog.show();
    button(dialog, u"Download Now"_s)->click();
    QVERIFY(m_opened.isEmpty());
    // Checked before the entry is read, since a failed comparison leaves the test and keeps the
    // index below in range.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, UpdateUiHooks::MessageKind::Warning);
    QCOMPARE(m_messages[0].title, u"Download Error"_s);
    QVERIFY(dialog.isVisible());
}

void TestUpdateDialogs::releaseNotes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("opened");

    QTest::addRow("web address") << QByteArray(R"({"version": "1.5.0", "release_notes_url": "https://example.org/n"})")
                                 << true << QStringList {u"https://example.org/n"_s};
    QTest::addRow("plain http") << QByteArray(R"({"version": "1.5.0", "release_notes_url": "http://example.org/n"})")
                                << true << QStringList {u"http://example.org/n"_s};
    // The presence of the key decides whether the button is enabled; whether its value is a web
    // address is decided at the click. An empty text, a file address and a number therefore leave
    // the button enabled, but clicking opens nothing.
    QTest::addRow("empty") << QByteArray(R"({"version": "1.5.0", "release_notes_url": ""})") << true << QStringList {};
    QTest::addRow("local file") << QByteArray(R"({"version": "1.5.0", "release_notes_url": "file:///etc/passwd"})")
                                << true << QStringList {};
    QTest::addRow("not a text") << QByteArray(R"({"version": "1.5.0", "release_notes_url": 5})") << true
                                << QStringList {};
    QTest::addRow("missing") << QByteArray(R"({"version": "1.5.0"})") << false << QStringList {};
}

void TestUpdateDialogs::releaseNotes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, enabled);
    QFETCH(QStringList, opened);
    UpdateDialog dialog(manifest(json), u"1.4.0"_s);
    dialog.show();
    QPushButton* notes = button(dialog, u"View Release Notes"_s);
    QCOMPARE(notes->isEnabled(), enabled);
    // On a disabled button click() does nothing, so the row without the key can take the same
    // path.
    notes->click();
    QStringList openedTexts;
    for (const QUrl& url : m_opened)
        openedTexts << url.toString();
    QCOMPARE(openedTexts, opened);
    // Unlike a refused download, a refused release notes address brings no message.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(dialog.isVisible());
}

void TestUpdateDialogs::noUpdateDialog()
{
    NoUpdateDialog dialog(u"1.4.0"_s);
    QCOMPARE(dialog.windowTitle(), u"No Updates Available"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), QSize(560, 220));
    QCOMPARE(dialog.maximumSize(), QSize(760, 340));
    QCOMPARE(dialog.size(), QSize(600, 240));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    // Compared as the whole text of one label, so the sentence, the blank line and the version
    // have to stay together.
    QVERIFY(texts.contains(u"You are running the latest version of Zizezir.\n\nCurrent version: 1.4.0"_s));

    dialog.show();
    QPushButton* ok = button(dialog, u"OK"_s);
    QVERIFY(ok->isDefault());
    ok->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// ---------------------------------------------------------------------------------------------------------------
// The window's update flow

std::unique_ptr<FlowWindow> TestUpdateDialogs::makeWindow()
{
    auto window = std::make_unique<FlowWindow>(*m_dir);
    window->nextUrl = refusedUrl();
    return window;
}

// Writes a cache entry dated now, in local time, and marked as not beta, to suit the silent check
// that startUpTimer() expects. The data is inserted as raw JSON, so the caller must pass a
// complete value.
void TestUpdateDialogs::writeFreshCache(const FlowWindow& window, const QByteArray& data)
{
    QFile file(QDir(window.updateCacheDir).filePath(u"update_cache.json"_s));
    // QFile creates the file but no folders, so the window's cache folder must exist by now.
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd'T'HH:mm:ss"_s).toUtf8();
    // The file is flushed and closed when it goes out of scope, before the window can read it.
    file.write("{\"cached_at\": \"" + now + "\", \"is_beta_check\": false, \"data\": " + data + "}");
}

void TestUpdateDialogs::startUpTimer_data()
{
    QTest::addColumn<bool>("checkOnStartup");
    QTest::addColumn<QString>("lastCheckDate");
    QTest::addColumn<bool>("checks");

    // Gives a local time with six fractional digits: the milliseconds and three literal zeros, as
    // in "12:30:05.123000".
    const auto hoursAgo = [](int hours) {
        return QDateTime::currentDateTime().addSecs(-3600 * hours).toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz000"_s);
    };
    QTest::addRow("first launch") << true << QString() << true;
    QTest::addRow("checked an hour ago") << true << hoursAgo(1) << false;
    // 23 and 25 hours lie a full hour on either side of the limit, so a slow run cannot move a row
    // across it.
    QTest::addRow("checked 23 hours ago") << true << hoursAgo(23) << false;
    QTest::addRow("checked 25 hours ago") << true << hoursAgo(25) << true;
    // A date that cannot be parsed must not block checks for good, so it counts as due.
    QTest::addRow("date unreadable") << true << u"last Tuesday"_s << true;
    // The switch wins over the date: an empty date alone would make a check due.
    QTest::addRow("check on startup off") << false << QString() << false;
}

void TestUpdateDialogs::startUpTimer()
{
    QFETCH(bool, checkOnStartup);
    QFETCH(QString, lastCheckDate);
    QFETCH(bool, checks);
    Updates::checkOnStartup = checkOnStartup;
    Updates::lastCheckDate = lastCheckDate;
    // Building the window must not start a check by itself. The timer can fire once events are
    // processed, which first happens in the waits below, so the cache file is in place by then.
    const auto window = makeWindow();
    // The silent check may answer from a fresh cache file: no network at all.
    writeFreshCache(*window,
                    "{\"version\": \"9.0.0\", \"platforms\": {\"" + UpdateCheck::_get_platform_name().toUtf8()
                        + "\": {\"build\": 1}}}");

    QVERIFY(window->made.empty()); // not before the timer
    if (checks) {
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs, QStringList {u"UpdateDialog|Update Available"_s}, 5000);
        QCOMPARE(window->made.size(), size_t(1));
        QVERIFY(window->made[0].useCache);
        QVERIFY(!window->made[0].beta);
        // The check must have stored a new date. The difference is in microseconds, so the bound
        // is 60 * 1000 * 1000, one minute; the old date of the 25-hour row would give
        // 90,000,000,000.
        QVERIFY(UpdateCheck::currentLocalWallMicros() - *UpdateCheck::parseLocalTimestamp(Updates::lastCheckDate)
                < qint64(60) * 1000 * 1000);
    } else {
        // That nothing happens can be shown just by waiting, so this wait has to be longer than
        // the delay of the start-up timer.
        QTest::qWait(1500);
        QVERIFY(window->made.empty());
        QCOMPARE(Updates::lastCheckDate, lastCheckDate);
    }
    QVERIFY(m_messages.isEmpty());
}

void TestUpdateDialogs::skipRule_data()
{
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("shown");
    QTest::addRow("skipped version") << u"1.5.0"_s << u"1.5.0"_s << false;
    // The rule compares texts, not versions: "1.5" and "1.5.0" mean the same release, yet the
    // offer appears.
    QTest::addRow("texts differ, versions equal") << u"1.5"_s << u"1.5.0"_s << true;
    QTest::addRow("other version") << u"1.5.0"_s << u"1.6.0"_s << true;
    QTest::addRow("nothing skipped") << QString() << u"1.5.0"_s << true;
}

void TestUpdateDialogs::skipRule()
{
    QFETCH(QString, skipped);
    QFETCH(QString, offered);
    QFETCH(bool, shown);
    // Keeps the window's start-up timer from beginning a check of its own, which could add dialogs
    // or messages to the records.
    Updates::checkOnStartup = false;
    const auto window = makeWindow();
    UpdateManifest data = UpdateManifest::object();
    data["version"] = offered.toStdString();
    // The skip applies to a manual check as well: both passes expect the same dialogs.
    for (const bool silent : {true, false}) {
        Updates::skippedVersion = skipped;
        m_dialogs.clear();
        QProgressDialog* progress = silent ? nullptr : new QProgressDialog(window.get());
        if (progress != nullptr)
            progress->show();
        // The handler is called directly with a made-up result, so no checker or network is
        // involved. A silent check has no busy dialog and passes null.
        window->_handle_update_available(data, progress, silent);
        QCOMPARE(m_dialogs, shown ? QStringList {u"UpdateDialog|Update Available"_s} : QStringList {});
        if (progress != nullptr)
            QVERIFY(!progress->isVisible());
    }
    QVERIFY(m_messages.isEmpty());
}

void TestUpdateDialogs::outcomesBySilentAndManual_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QStringList>("messages");

    // A silent check speaks up just for an offer; a manual one answers in each case, so that the
    // user sees it has ended.
    QTest::addRow("no update, silent") << u"none"_s << true << QStringList {} << QStringList {};
    QTest::addRow("no update, manual") << u"none"_s << false << QStringList {u"NoUpdateDialog|No Updates Available"_s}
                                       << QStringList {};
    QTest::addRow("failure, silent") << u"failed"_s << true << QStringList {} << QStringList {};
    QTest::addRow("failure, manual") << u"failed"_s << false << QStringList {}
                                     << QStringList {u"Update Check Failed|Server error: HTTP 404 - Not Found"_s};
    QTest::addRow("update, silent") << u"update"_s << true << QStringList {u"UpdateDialog|Update Available"_s}
                                    << QStringList {};
    QTest::addRow("update, manual") << u"update"_s << false << QStringList {u"UpdateDialog|Update Available"_s}
                                    << QStringList {};
}

void TestUpdateDialogs::outcomesBySilentAndManual()
{
    QFETCH(QString, outcome);
    QFETCH(bool, silent);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, messages);
    Updates::checkOnStartup = false;
    const auto window = makeWindow();
    QProgressDialog* progress = silent ? nullptr : new QProgressDialog(window.get());
    if (progress != nullptr)
        progress->show();

    if (outcome == u"none"_s)
        window->_handle_no_update(u"1.4.0"_s, progress, silent);
    else if (outcome == u"failed"_s)
        window->_handle_update_error(u"Server error: HTTP 404 - Not Found"_s, progress, silent);
    else
        window->_handle_update_available(UpdateManifest::parse(R"({"version": "1.5.0"})"), progress, silent);

    QCOMPARE(m_dialogs, dialogs);
    QStringList shown;
    for (const Message& m : m_messages) {
        // The sole message box in these outcomes is the failure, and it must be a warning.
        QCOMPARE(m.kind, UpdateUiHooks::MessageKind::Warning);
        shown << m.title + u'|' + m.text;
    }
    QCOMPARE(shown, messages);
    if (progress != nullptr)
        QVERIFY(!progress->isVisible());
}

void TestUpdateDialogs::manualCheckThroughTheMenu()
{
    Updates::checkOnStartup = false;
    const auto window = makeWindow();
    window->show();
    // The checker is created inside trigger(), so the checks that follow need no waiting.
    window->actionCheck_For_Updates->trigger();

    // The busy dialog is up while the check runs.
    QCOMPARE(window->made.size(), size_t(1));
    // A manual check asks the server instead of the cache, unlike the silent one in
    // startUpTimer().
    QVERIFY(!window->made[0].useCache);
    const auto* progress = window->findChild<QProgressDialog*>();
    QVERIFY(progress != nullptr);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowTitle(), u"Update Check"_s);
    QCOMPARE(progress->labelText(), u"Checking for updates..."_s);
    QCOMPARE(progress->windowModality(), Qt::WindowModal);
    // Equal minimum and maximum of 0 make QProgressDialog show a busy bar without a percentage.
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 0);
    QVERIFY(progress->findChild<QPushButton*>() == nullptr); // no cancel button
    // No events have been processed since the click, so the date is stored when the check starts,
    // whatever its outcome.
    QVERIFY(!Updates::lastCheckDate.isEmpty());

    // Nothing listens at the address: the warning with the network failure, and the busy dialog goes.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 15000);
    QCOMPARE(m_messages[0].title, u"Update Check Failed"_s);
    // Just the fixed beginning is compared, because the rest describes the network failure and may
    // differ between systems.
    QVERIFY2(m_messages[0].text.startsWith(u"Network error: Unable to connect to update server.\n"_s),
             qPrintable(m_messages[0].text));
    // The dialog may be deleted through the event loop, hence the waiting form.
    QTRY_VERIFY(window->findChild<QProgressDialog*>() == nullptr);
    QTRY_VERIFY(window->made[0].checker.isNull()); // deleted once its thread had finished
    QVERIFY(m_dialogs.isEmpty());
}

void TestUpdateDialogs::secondCheckWhileFirstRuns_data()
{
    QTest::addColumn<bool>("firstSilent");
    QTest::addRow("silent, then manual") << true;
    QTest::addRow("manual, then manual") << false;
}

void TestUpdateDialogs::secondCheckWhileFirstRuns()
{
    QFETCH(bool, firstSilent);
    Updates::checkOnStartup = false;
    const auto window = makeWindow();
    window->show();

    // A first check whose server takes the connection and never answers.
    QTcpServer silentServer;
    QVERIFY(silentServer.listen(QHostAddress::LocalHost));
    window->nextUrl = QUrl(u"https://127.0.0.1:%1/latest_version.json"_s.arg(silentServer.serverPort()));
    window->nextTimeout = std::chrono::milliseconds(1500);
    // Called directly, this starts a check although checkOnStartup is off; the switch holds back
    // the timer, not this function.
    if (firstSilent)
        window->checkForUpdatesOnStartup();
    else
        window->helpCheckForUpdates();
    QCOMPARE(window->made.size(), size_t(1));
    // A copy of the guarded pointer, because the second check appends to the vector, which may
    // move its elements.
    const QPointer<UpdateChecker> first = window->made[0].checker;
    QVERIFY(first->isRunning());

    // The manual check replaces it (and its busy dialog) and fails at once.
    window->nextUrl = refusedUrl();
    window->nextTimeout = std::chrono::seconds(10);
    window->helpCheckForUpdates();
    QCOMPARE(window->made.size(), size_t(2));
    // The window must now treat the second checker as the current one, although the first is still
    // alive.
    QCOMPARE(window->updates->update_checker.data(), window->made[1].checker.data());
    // If the first check was manual, its busy dialog has to disappear, leaving the one of the
    // second check.
    QTRY_COMPARE(window->findChildren<QProgressDialog*>().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 15000);
    QVERIFY(m_messages[0].text.startsWith(u"Network error: Unable to connect to update server.\n"_s));

    // The first check runs to its own end (its time-out), is then deleted, and its result is
    // never shown.
    QVERIFY(!first.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 15000);
    // Delivers whatever the first checker may still have queued, so that the count below would
    // catch a late message.
    QCoreApplication::processEvents();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_dialogs.isEmpty());
    QTRY_VERIFY(window->findChild<QProgressDialog*>() == nullptr);
}

void TestUpdateDialogs::closingDuringACheck()
{
    Updates::checkOnStartup = false;
    QTcpServer silentServer;
    QVERIFY(silentServer.listen(QHostAddress::LocalHost));
    QPointer<UpdateChecker> running;
    {
        // The block ends the window's life while the server, declared outside, still holds the
        // connection open.
        const auto window = makeWindow();
        window->nextUrl = QUrl(u"https://127.0.0.1:%1/latest_version.json"_s.arg(silentServer.serverPort()));
        window->checkForUpdatesOnStartup();
        running = window->made[0].checker;
        QVERIFY(running->isRunning());
        // The window goes while its check waits for a server that never answers (time-out 10 s):
        // the check is ended, not left running in a destroyed thread object.
    }
    // No events are processed after the block, so the checker must be deleted within the window's
    // destructor and not by a deferred delete.
    QVERIFY(running.isNull());
    QVERIFY(m_messages.isEmpty());
}

// Supplies a main() with a QApplication, which widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpdateDialogs)
#include "tst_update_dialogs.moc"
