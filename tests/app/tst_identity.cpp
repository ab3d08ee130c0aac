// The application's identity: the About box, the build-number rule, the naming of release
// artifacts, the update preferences' defaults and the start-up hand-over to the main window.
#include "OffscreenScreens.h"
#include "window/Global.h"
#include "window/MainWindow.h"
#include "window/SetupMain.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

using Global::Version;
using BuildPlatform = Global::Version::BuildPlatform;

// Qt Test runs these private slots in the order of their declaration: initTestCase() once at the
// start, and a slot ending in _data before its namesake, which then runs once for each row. Tests
// that need a window build their own MainWindow, while the checks of platforms, file names and
// constants call static members of Version or read Global directly. The application names and the
// settings path set at the start belong to the whole process, so the later tests share them.
class TestIdentity : public QObject
{
    Q_OBJECT

public:
    // The window's full size needs a screen larger than the offscreen platform's own.
    static void initMain() { useLargeOffscreenScreen(); }

private slots:
    void initTestCase();

    void aboutBox();
    void helpAboutShowsTheBoxModally();
    void windowSizeCentreAndIcon();

    void buildPlatform_data();
    void buildPlatform();
    void buildNumbers();

    void releaseFolderName_data();
    void releaseFolderName();
    void artifactNames_data();
    void artifactNames();
    void releaseNotesFilename();
    void unknownPlatformKeyIsAnError_data();
    void unknownPlatformKeyIsAnError();

    void constants();
    void updatesStartWithDefaults();

private:
    // As a member the folder outlives every window a test creates, and its destructor removes it
    // together with the settings written there.
    QTemporaryDir m_settingsDir;
};

// Has to run before the first window: a default-constructed QSettings takes its location from the
// organisation and application names that are set at that moment.
void TestIdentity::initTestCase()
{
    // What start-up gives the application object before the window exists.
    QApplication::setOrganizationName(Global::About::ORG_NAME);
    // QSettings prefers the domain to the organisation name on Apple systems, so both are set.
    QApplication::setOrganizationDomain(Global::About::ORG_DOMAIN);
    QApplication::setApplicationName(Global::About::APP_NAME);
    QApplication::setApplicationVersion(Global::Version::APP_VERSION);
    // The windows here use the application's own settings store; keep it out of the user's.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The path counts only for this format and scope, and only for QSettings objects created
    // later. That is why INI is also made the default format just before: an object in the native
    // format would ignore this folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

// Sends a bare window through presentMainWindow() and checks what it leaves behind: the title, the
// visible state and an About text put together from the date, year and description passed in.
void TestIdentity::aboutBox()
{
    MainWindow window;
    presentMainWindow(window, Global::About::APP_NAME, Version::RELEASE_DATE, Version::RELEASE_YEAR,
                      Global::About::DESCRIPTION);

    QCOMPARE(window.windowTitle(), QStringLiteral("Zizezir"));
    QVERIFY(window.isVisible());
    QCOMPARE(window.aboutTitle(), QStringLiteral("About Zizezir"));

    const QStringList lines = window.aboutText().split(u'\n');
    // The size comes first because the indexes below need four entries; a failing QCOMPARE leaves
    // the test before they are used.
    QCOMPARE(lines.size(), 4);
    // Version, date and year are written out here and in the next lines rather than read from the
    // constants, so a new release has to change them in this test too. Only the build number
    // follows its constant, the one for Linux.
    QCOMPARE(lines[0], QStringLiteral("<b>Zizezir</b> version 1.4.0 (build %1)").arg(Version::APP_BUILD_LINUX));
    QCOMPARE(lines[1], QStringLiteral("<p>Released on April 21, 2026</p>"));
    QCOMPARE(lines[2], QStringLiteral("<p>Copyright \u00a9 2026 Rivuded</p>"));
    QCOMPARE(lines[3], QStringLiteral("<p>") + Global::About::DESCRIPTION);
}

// helpAbout() does not return until its box is closed. The timer's lambda therefore only copies
// what it sees into locals, and the comparisons wait until after the call, where a failing one
// leaves the test and not just the lambda.
void TestIdentity::helpAboutShowsTheBoxModally()
{
    MainWindow window;
    window.setReleaseDate(QStringLiteral("April 21, 2026"));

    QString title;
    QString text;
    QWidget* parent = nullptr;
    // The box runs its own loop; look at it from inside that loop, then close it.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a message box the locals stay empty, and the title comparison below reports it.
        if (box == nullptr)
            return;
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        // Accepting ends the box's loop and lets helpAbout() return. The strings are copied before
        // that, so they don't depend on how long the box lives.
        box->accept();
    });
    window.helpAbout();

    QCOMPARE(title, QStringLiteral("About Zizezir"));
    QCOMPARE(text, window.aboutText());
    QCOMPARE(parent, &window);
}

void TestIdentity::windowSizeCentreAndIcon()
{
    MainWindow window;
    QCOMPARE(window.size(), QSize(1344, 756));

    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // manhattanLength() adds the horizontal and the vertical distance, so one pixel in one
    // direction is the whole tolerance. It is needed because QRect::center() rounds: a width of
    // 1344 starting at 0 has its centre at 671, not 671.5.
    QVERIFY2((window.frameGeometry().center() - screenCentre).manhattanLength() <= 1,
             "the window is centred on the primary screen");

    const QImage icon(QStringLiteral(":/icons/rivuded_yellow.png"));
    // An image that is not in the resources loads as null, which is told apart here from one of
    // the wrong size.
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(256, 256));
}

void TestIdentity::buildPlatform_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<BuildPlatform>("expected");

    QTest::addRow("Windows x64") << "winnt"
                                 << "x86_64" << BuildPlatform::Windows;
    // On Windows the machine name has no influence; this row and the one above expect the same
    // platform.
    QTest::addRow("Windows on ARM") << "winnt"
                                    << "arm64" << BuildPlatform::Windows;
    QTest::addRow("macOS arm64") << "darwin"
                                 << "arm64" << BuildPlatform::MacSilicon;
    QTest::addRow("macOS aarch64") << "darwin"
                                   << "aarch64" << BuildPlatform::MacSilicon;
    QTest::addRow("macOS ARM64, upper case") << "darwin"
                                             << "ARM64" << BuildPlatform::MacSilicon;
    QTest::addRow("macOS x86_64") << "darwin"
                                  << "x86_64" << BuildPlatform::MacIntel;
    // On macOS only the ARM spellings, in either case, select MacSilicon. Anything else, even an
    // empty machine name, is expected to count as Intel.
    QTest::addRow("macOS, machine unknown") << "darwin"
                                            << "" << BuildPlatform::MacIntel;
    QTest::addRow("Linux x86_64") << "linux"
                                  << "x86_64" << BuildPlatform::Linux;
    QTest::addRow("Linux aarch64") << "linux"
                                   << "aarch64" << BuildPlatform::Linux;
    QTest::addRow("FreeBSD") << "freebsd"
                             << "amd64" << BuildPlatform::Other;
    // The machine alone never decides: arm64 without a system name is Other, not MacSilicon.
    QTest::addRow("no system name") << ""
                                    << "arm64" << BuildPlatform::Other;
}

void TestIdentity::buildPlatform()
{
    QFETCH(QString, system);
    QFETCH(QString, machine);
    QFETCH(BuildPlatform, expected);
    QCOMPARE(Version::build_platform_for(system, machine), expected);
}

void TestIdentity::buildNumbers()
{
    QCOMPARE(Version::build_number_for(BuildPlatform::Windows), Version::APP_BUILD_WIN);
    QCOMPARE(Version::build_number_for(BuildPlatform::MacIntel), Version::APP_BUILD_MAC_INTEL);
    QCOMPARE(Version::build_number_for(BuildPlatform::MacSilicon), Version::APP_BUILD_MAC_SILICON);
    QCOMPARE(Version::build_number_for(BuildPlatform::Linux), Version::APP_BUILD_LINUX);
    // Other has no constant of its own and falls back to build number 1.
    QCOMPARE(Version::build_number_for(BuildPlatform::Other), 1);

    // These tests run on Linux.
    MainWindow window;
    QCOMPARE(window.get_platform_build_number(), Version::APP_BUILD_LINUX);
}

void TestIdentity::releaseFolderName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    QTest::addRow("release") << "1.4.0"
                             << "Zizezir140";
    // The blanks go, the dots before the beta mark go and the mark is lowered: " 2.0.0-Beta3 "
    // becomes "200" plus "-beta3".
    QTest::addRow("beta, blanks around, mixed case") << " 2.0.0-Beta3 "
                                                     << "Zizezir200-beta3";
    QTest::addRow("beta without number") << "2.1.0-beta"
                                         << "Zizezir210-beta";
    QTest::addRow("dots after the beta mark stay") << "1.5.0-beta.2"
                                                   << "Zizezir150-beta.2";
    // Lower case is applied to a beta suffix only, so "-RC1" keeps its capitals while the dots of
    // 2.0.0 still disappear.
    QTest::addRow("other suffix keeps its case") << "2.0.0-RC1"
                                                 << "Zizezir200-RC1";
    QTest::addRow("empty is the current version") << ""
                                                  << "Zizezir140";
    QTest::addRow("blanks only are the current version") << "  "
                                                         << "Zizezir140";
}

void TestIdentity::releaseFolderName()
{
    QFETCH(QString, version);
    QFETCH(QString, expected);
    QCOMPARE(Version::get_release_folder_name(version), expected);
}

void TestIdentity::artifactNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("displayName");

    // An empty version stands for the current one, hence 1.4.0 in the expected names; the last row
    // passes 2.0.0 to show that a given version replaces it.
    QTest::addRow("windows_installer") << "windows_installer"
                                       << ""
                                       << "win/Zizezir-1.4.0-windows-x64-installer.exe"
                                       << "Windows Installer";
    QTest::addRow("windows_portable") << "windows_portable"
                                      << ""
                                      << "win/Zizezir-1.4.0-windows-x64-portable.zip"
                                      << "Windows Portable";
    QTest::addRow("macos_intel") << "macos_intel"
                                 << ""
                                 << "macos/intel/Zizezir-1.4.0-macos-intel.dmg"
                                 << "macOS (Intel)";
    QTest::addRow("macos_silicon") << "macos_silicon"
                                   << ""
                                   << "macos/silicon/Zizezir-1.4.0-macos-apple-silicon.dmg"
                                   << "macOS (Apple Silicon)";
    QTest::addRow("linux, given version") << "linux"
                                          << "2.0.0"
                                          << "linux/Zizezir-2.0.0-linux-x64.flatpak"
                                          << "Linux";
}

void TestIdentity::artifactNames()
{
    QFETCH(QString, key);
    QFETCH(QString, version);
    QFETCH(QString, relativePath);
    QFETCH(QString, displayName);

    QCOMPARE(Version::get_artifact_relative_path(key, version), relativePath);
    // The bare file name must be the last part of the relative path:
    // "macos/intel/Zizezir-1.4.0-macos-intel.dmg" gives "Zizezir-1.4.0-macos-intel.dmg".
    QCOMPARE(Version::get_artifact_filename(key, version), relativePath.section(u'/', -1));
    QCOMPARE(Version::get_platform_display_name(key), displayName);
}

// Unlike the release folder's name, this one keeps the dots of the version: 2.0.0-beta3 appears
// unchanged.
void TestIdentity::releaseNotesFilename()
{
    QCOMPARE(Version::get_release_notes_filename(), QStringLiteral("release_notes_1.4.0.html"));
    QCOMPARE(Version::get_release_notes_filename(QStringLiteral("2.0.0-beta3")),
             QStringLiteral("release_notes_2.0.0-beta3.html"));
}

// Keys are matched whole and with their case, so neither "LINUX" nor the mere beginning "macos"
// finds a platform.
void TestIdentity::unknownPlatformKeyIsAnError_data()
{
    QTest::addColumn<QString>("key");
    QTest::addRow("empty") << "";
    QTest::addRow("display name instead of key") << "Linux";
    QTest::addRow("wrong case") << "LINUX";
    QTest::addRow("partial") << "macos";
}

void TestIdentity::unknownPlatformKeyIsAnError()
{
    QFETCH(QString, key);
    // All three lookups must refuse the key with the same exception type, so a caller can handle
    // them alike.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Version::get_artifact_filename(key));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Version::get_artifact_relative_path(key));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Version::get_platform_display_name(key));
}

void TestIdentity::constants()
{
    QCOMPARE(QString(Global::About::ORG_NAME), QStringLiteral("Rivuded"));
    QCOMPARE(QString(Global::About::APP_NAME), QStringLiteral("Zizezir"));
    QVERIFY(!Global::About::ORG_DOMAIN.isEmpty());
    QVERIFY(!Global::About::DESCRIPTION.isEmpty());

    const QUrl stable(QString(Version::VERSION_CHECK_URL));
    const QUrl beta(QString(Version::VERSION_CHECK_URL_BETA));
    // Both addresses must be absolute https ones with a host; the exact paths and the shared host
    // are compared after the loop.
    for (const QUrl& url : {stable, beta}) {
        QVERIFY2(url.isValid(), qPrintable(url.toString()));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
    }
    QCOMPARE(stable.path(), QStringLiteral("/software/zizezir/releases/latest_version.json"));
    QCOMPARE(beta.path(), QStringLiteral("/software/zizezir/releases/latest_version_beta.json"));
    QCOMPARE(beta.host(), stable.host());
}

// Runs last, after other tests have built and shown windows in this process, so it also shows that
// doing so leaves these shared values alone.
void TestIdentity::updatesStartWithDefaults()
{
    // Nothing in this process has written them, so they hold what every start begins with.
    QCOMPARE(Global::Updates::checkOnStartup, true);
    QVERIFY(Global::Updates::lastCheckDate.isEmpty());
    QVERIFY(Global::Updates::skippedVersion.isEmpty());
}

// QTEST_MAIN calls initMain() before it creates the QApplication, which is early enough to choose
// the offscreen screen's size.
QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
