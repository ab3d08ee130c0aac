// Resource and per-user paths for Windows, macOS and Linux, checked on one machine through the platform facts,
// with a temporary folder as home, package and project.
#include "files/GetBaseNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <memory>

using System = BaseNamesPlatform::System;
using Build = BaseNamesPlatform::Build;

// Lets the two enums be used as column types in the data tables, which store their values in
// QVariant.
Q_DECLARE_METATYPE(System)
Q_DECLARE_METATYPE(Build)

namespace {

// Builds the facts that GetBaseNames works from, so one machine can check the rules of any system.
// Package folder, project folder and executable path stay empty until the caller sets those it
// needs. Without an environment argument each variable counts as unset.
BaseNamesPlatform platformFor(System system, Build build, const QString& home, QHash<QString, QString> env = {})
{
    BaseNamesPlatform p;
    p.system = system;
    p.build = build;
    p.homeFolder = home;
    // The lambda owns the map, so it stays valid in copies of the platform after this function has
    // returned. An absent name gives a null QString, while a variable set to nothing gives an
    // empty one that isn't null.
    p.environment = [env = std::move(env)](const char* name) {
        return env.value(QString::fromLatin1(name));
    };
    return p;
}

// Makes the parent folders and replaces earlier content. Writing also changes the modification
// time, so tests that need a fixed time call setModified afterwards.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives a marker text instead of empty bytes, so a missing copy
    // fails the comparison visibly and can't pass for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void setModified(const QString& path, const QDateTime& when)
{
    // setFileTime needs an open file. ReadWrite keeps the content, whereas WriteOnly alone would
    // empty the file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// A moment long past, so a copy that merely got the current time can't match. The 890 milliseconds
// show whether fractions of a second survive, and UTC makes the value independent of the machine's
// time zone.
const QDateTime kShippedTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), QTimeZone::utc());
// Octal 0740, a combination that a newly created file would hardly get by default, so a match
// means that the bits were really copied.
const QFileDevice::Permissions kShippedPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup;
// QFile also reports separate bits for the current user, which depend on who runs the test. This
// mask leaves the nine owner, group and other bits for the comparison.
const QFileDevice::Permissions kPermissionBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

// The tests fall into two groups. The first checks how paths are put together, mostly as plain
// strings; the second checks what get_writable_path creates, copies or leaves alone on disk. Both
// hand GetBaseNames a prepared platform, except runningPlatform, which uses the real one.
class TestGetBaseNames : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as each test, so a row never sees files left
    // by another.
    void init();

    void dataRoot_data();
    void dataRoot();
    void baseFolders_data();
    void baseFolders();
    void joining_data();
    void joining();
    void upPath_data();
    void upPath();

    void packagedFolderIsCreatedAndMerged_data();
    void packagedFolderIsCreatedAndMerged();
    void packagedFolderSkipsLinks();
    void packagedFileIsCopiedOnce();
    void fileOrFolderByItsName_data();
    void fileOrFolderByItsName();
    void developmentRunWritesBesideResources();
    void failuresAreReported();
    void runningPlatform();

private:
    // Per-test scratch folders: home, the package folder (with "app_resources") and a project folder.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_home;
    QString m_package;
    QString m_project;

    // An installed program with the scratch home and package folders. The environment is empty, so
    // on Linux the per-user root is .local/share/rivuded.zizezir below the home folder.
    GetBaseNames packaged(System system = System::Linux) const
    {
        BaseNamesPlatform p = platformFor(system, Build::Packaged, m_home);
        p.packageFolder = m_package;
        p.executablePath = m_package + "/zizezir";
        return GetBaseNames(p);
    }
    // Path of a file inside the package's resources, the place a packaged run copies from. The
    // file itself is not created.
    QString shipped(const QString& relative) const { return m_package + "/app_resources/" + relative; }
};

void TestGetBaseNames::init()
{
    // Replacing the old QTemporaryDir deletes the previous scratch folder with its contents.
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_home = m_tmp->path() + "/home";
    m_package = m_tmp->path() + "/package";
    m_project = m_tmp->path() + "/project";
    // The base folders must exist, but home stays empty: developmentRunWritesBesideResources later
    // checks that nothing has been written there.
    for (const QString& dir : {m_home, m_package + "/app_resources", m_project + "/to_include"})
        QVERIFY(QDir().mkpath(dir));
}

// The per-user data root per system; "<tmp>" stands for the scratch folder, "~" for the home folder.
void TestGetBaseNames::dataRoot_data()
{
    QTest::addColumn<System>("system");
    QTest::addColumn<QString>("localAppData");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("expected");

    // A null QString stands for an unset variable and an empty string for one that is set to
    // nothing. The test adds only non-null values to the environment.
    QTest::addRow("windows, LOCALAPPDATA unset")
        << System::Windows << QString() << QString() << "~/AppData/Local/Rivuded/Zizezir";
    // A value of blanks alone counts as unset. If it were used, the data root would start from an
    // empty or blank folder name.
    QTest::addRow("windows, LOCALAPPDATA only blanks")
        << System::Windows << " \t " << QString() << "~/AppData/Local/Rivuded/Zizezir";
    // The trailing backslash and blank must go, and the result uses forward slashes. XDG_DATA_HOME
    // is set too, to show that Windows ignores it.
    QTest::addRow("windows, LOCALAPPDATA with backslashes and a blank") << System::Windows << "<tmp>\\Local\\ "
                                                                        << "<tmp>/ignored"
                                                                        << "<tmp>/Local/Rivuded/Zizezir";
    QTest::addRow("macos ignores both variables") << System::MacOS << "<tmp>/a"
                                                  << "<tmp>/b"
                                                  << "~/Library/Application Support/rivuded.zizezir";
    QTest::addRow("linux, XDG_DATA_HOME unset")
        << System::Linux << "<tmp>/a" << QString() << "~/.local/share/rivuded.zizezir";
    // Set but empty has the same result as unset: the folder below home is used.
    QTest::addRow("linux, XDG_DATA_HOME empty") << System::Linux << QString() << ""
                                                << "~/.local/share/rivuded.zizezir";
    QTest::addRow("linux, XDG_DATA_HOME with a trailing blank") << System::Linux << QString() << "<tmp>/data "
                                                                << "<tmp>/data/rivuded.zizezir";
    QTest::addRow("other system, XDG_DATA_HOME unset")
        << System::Other << QString() << QString() << "~/.local/share/rivuded.zizezir";
    QTest::addRow("other system, XDG_DATA_HOME set") << System::Other << QString() << "<tmp>/data"
                                                     << "<tmp>/data/rivuded.zizezir";
}

void TestGetBaseNames::dataRoot()
{
    QFETCH(System, system);
    QFETCH(QString, localAppData);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, expected);

    // Fills in the placeholders of one environment value. It works on its own copy, so the fetched
    // row stays unchanged.
    const auto expand = [&](QString s) {
        s.replace("<tmp>", m_tmp->path());
        // Gives a Windows value backslashes throughout, including those of the inserted scratch
        // path. For example, "<tmp>\Local" with a scratch folder /tmp/x becomes "\tmp\x\Local".
        if (system == System::Windows && s.contains(u'\\'))
            s.replace(u'/', u'\\');
        return s.replace(u'~', m_home);
    };
    QHash<QString, QString> env;
    // Leaving a null value out of the map is what makes the variable unset for GetBaseNames.
    if (!localAppData.isNull())
        env.insert("LOCALAPPDATA", expand(localAppData));
    if (!xdgDataHome.isNull())
        env.insert("XDG_DATA_HOME", expand(xdgDataHome));
    expected = expected.replace("<tmp>", m_tmp->path()).replace(u'~', m_home);

    const GetBaseNames names(platformFor(system, Build::Packaged, m_home, env));
    // An empty relative path creates the root itself ...
    QCOMPARE(names.get_application_support_path(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    // ... "cache" only its parent, the root.
    QCOMPARE(names.get_application_support_path("cache"), expected + "/cache");
    QVERIFY(!QFileInfo::exists(expected + "/cache"));
    // Only the folders leading to the named file are made. The file itself is left to whoever
    // writes it.
    QCOMPARE(names.get_application_support_path("logs/logger_stats.txt"), expected + "/logs/logger_stats.txt");
    QVERIFY(QFileInfo(expected + "/logs").isDir());
    QVERIFY(!QFileInfo::exists(expected + "/logs/logger_stats.txt"));
}

// The resource and application base folders of both build kinds; nothing on disk.
void TestGetBaseNames::baseFolders_data()
{
    // The rows name folders that need not exist, since these two getters are checked for the
    // strings they return. In the rows, a development build has both bases in the project folder,
    // while a packaged one takes resources from the package folder and the application folder from
    // the executable's location.
    QTest::addColumn<System>("system");
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("folder"); // the package folder or the project's top folder
    QTest::addColumn<QString>("resPath");
    QTest::addColumn<QString>("resources");
    QTest::addColumn<QString>("application");

    QTest::addRow("linux, development") << System::Linux << Build::Development << "/src/zz/build/app/zizezir"
                                        << "/src/zz/"
                                        << "to_include"
                                        << "/src/zz/to_include"
                                        << "/src/zz";
    // The resource folder name is tidied as well: "assets/./more/" loses its dot component and its
    // trailing separator.
    QTest::addRow("linux, development, own resource folder")
        << System::Linux << Build::Development << "/src/zz/build/app/zizezir"
        << "/src/zz"
        << "assets/./more/"
        << "/src/zz/assets/more"
        << "/src/zz";
    // The resource folder name passed in is "to_include", yet a packaged build looks in
    // app_resources. That name matters to development builds only.
    QTest::addRow("linux, packaged") << System::Linux << Build::Packaged << "/opt/zizezir/zizezir"
                                     << "/opt/zizezir"
                                     << "to_include"
                                     << "/opt/zizezir/app_resources"
                                     << "/opt/zizezir";
    // Package folder and program folder differ here, which shows that the application path follows
    // the executable and not the package folder.
    QTest::addRow("linux, packaged, share folder") << System::Linux << Build::Packaged << "/usr/bin/zizezir"
                                                   << "/usr/share/zizezir"
                                                   << "to_include"
                                                   << "/usr/share/zizezir/app_resources"
                                                   << "/usr/bin";
    // On macOS the application folder is the one that contains the bundle. From the executable's
    // folder that is three steps up: past MacOS, Contents and Zizezir.app.
    QTest::addRow("macos, bundle in /Applications")
        << System::MacOS << Build::Packaged << "/Applications/Zizezir.app/Contents/MacOS/Zizezir"
        << "/Applications/Zizezir.app/Contents/Resources"
        << "to_include"
        << "/Applications/Zizezir.app/Contents/Resources/app_resources"
        << "/Applications";
    QTest::addRow("macos, development") << System::MacOS << Build::Development << "/Users/me/zz/build/zizezir"
                                        << "/Users/me/zz"
                                        << "to_include"
                                        << "/Users/me/zz/to_include"
                                        << "/Users/me/zz";
    QTest::addRow("windows, packaged") << System::Windows << Build::Packaged
                                       << "C:\\Program Files\\Zizezir\\Zizezir.exe"
                                       << "C:\\Program Files\\Zizezir"
                                       << "to_include"
                                       << "C:/Program Files/Zizezir/app_resources"
                                       << "C:/Program Files/Zizezir";
    QTest::addRow("windows, development")
        << System::Windows << Build::Development << "C:\\Users\\me\\zz\\build\\zizezir.exe"
        << "C:\\Users\\me\\zz\\"
        << "to_include"
        << "C:/Users/me/zz/to_include"
        << "C:/Users/me/zz";
    QTest::addRow("other system, packaged") << System::Other << Build::Packaged << "/usr/local/bin/zizezir"
                                            << "/usr/local/bin"
                                            << "to_include"
                                            << "/usr/local/bin/app_resources"
                                            << "/usr/local/bin";
}

void TestGetBaseNames::baseFolders()
{
    QFETCH(System, system);
    QFETCH(Build, build);
    QFETCH(QString, executable);
    QFETCH(QString, folder);
    QFETCH(QString, resPath);
    QFETCH(QString, resources);
    QFETCH(QString, application);

    // Only the folder that belongs to the build kind is set, so using the other one by mistake
    // would give an empty base and fail the comparison.
    BaseNamesPlatform p = platformFor(system, build, m_home);
    p.executablePath = executable;
    (build == Build::Packaged ? p.packageFolder : p.projectFolder) = folder;
    const GetBaseNames names(p, resPath);

    QCOMPARE(names.get_resource_path(), resources);
    QCOMPARE(names.get_resource_path("help/help.md"), resources + "/help/help.md");
    QCOMPARE(names.get_application_path(), application);
    QCOMPARE(names.get_application_path("help"), application + "/help");
}

// Joining a base folder with a relative path, through get_resource_path of a development run.
void TestGetBaseNames::joining_data()
{
    // Each row joins "project/to_include" with a relative path. Empty and "." components
    // disappear, ".." stays, and a path with a root of its own replaces the base instead of being
    // added to it.
    QTest::addColumn<System>("system");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");

    QTest::addRow("empty") << System::Linux << "/p"
                           << ""
                           << "/p/to_include";
    QTest::addRow("dot and trailing separator") << System::Linux << "/p"
                                                << "./"
                                                << "/p/to_include";
    QTest::addRow("doubled separators and dots") << System::Linux << "//p//"
                                                 << "a//b/./c/"
                                                 << "/p/to_include/a/b/c";
    // Parent components are kept as written. Resolving them as text could lead elsewhere when a
    // folder on the way is a symbolic link.
    QTest::addRow("parent components stay") << System::Linux << "/p"
                                            << "../x/.."
                                            << "/p/to_include/../x/..";
    QTest::addRow("absolute replaces the base") << System::Linux << "/p"
                                                << "/etc/x"
                                                << "/etc/x";
    // On Linux a backslash may be part of a file name, so it must not be turned into a separator.
    // The Windows rows after it do convert it.
    QTest::addRow("backslash is a name character") << System::Linux << "/p"
                                                   << "a\\b"
                                                   << "/p/to_include/a\\b";
    QTest::addRow("windows backslashes") << System::Windows << "C:\\p"
                                         << "help\\help.md"
                                         << "C:/p/to_include/help/help.md";
    QTest::addRow("windows mixed and doubled") << System::Windows << "C:\\p\\\\"
                                               << "a/\\.\\b"
                                               << "C:/p/to_include/a/b";
    QTest::addRow("windows drive replaces the base") << System::Windows << "C:\\p"
                                                     << "D:\\x\\y"
                                                     << "D:/x/y";
    // A path with a leading separator but no drive is only partly absolute: it drops the folders
    // of the base but keeps its drive, so C:\p with \x gives C:/x.
    QTest::addRow("windows rooted path keeps the drive") << System::Windows << "C:\\p"
                                                         << "\\x"
                                                         << "C:/x";
    // The two leading separators mark a network path and must survive, although doubled separators
    // are otherwise reduced to one. On Linux "//p//" becomes "/p".
    QTest::addRow("windows network path") << System::Windows << "\\\\server\\share\\p"
                                          << "x"
                                          << "//server/share/p/to_include/x";
    // On a network share the root is server plus share, so /x replaces only the part behind them.
    QTest::addRow("windows rooted path on a network share") << System::Windows << "\\\\server\\share\\p"
                                                            << "/x"
                                                            << "//server/share/x";
}

void TestGetBaseNames::joining()
{
    QFETCH(System, system);
    QFETCH(QString, project);
    QFETCH(QString, relative);
    QFETCH(QString, expected);

    BaseNamesPlatform p = platformFor(system, Build::Development, m_home);
    p.projectFolder = project;
    QCOMPARE(GetBaseNames(p).get_resource_path(relative), expected);
}

// Each level removes one trailing component. Asking for more levels than there are is allowed: an
// absolute path stops at its root and a relative one ends up empty.
void TestGetBaseNames::upPath_data()
{
    QTest::addColumn<System>("system");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");

    QTest::addRow("bundle to its folder")
        << System::MacOS << "/Applications/Zizezir.app/Contents/MacOS" << 3 << "/Applications";
    QTest::addRow("level 0 keeps the path") << System::Linux << "/a/b" << 0 << "/a/b";
    QTest::addRow("stops at the root") << System::Linux << "/a/b" << 5 << "/";
    QTest::addRow("relative runs out") << System::Linux << "a/b" << 2 << "";
    // The last component is "b\c" as a whole, so a single step leads to /a. Treating the backslash
    // as a separator would give /a/b.
    QTest::addRow("backslash is no separator on linux") << System::Linux << "/a/b\\c" << 1 << "/a";
    QTest::addRow("windows") << System::Windows << "C:\\a\\b\\c" << 2 << "C:/a";
    // The drive keeps its slash, because "C:" alone means the current folder on that drive.
    QTest::addRow("windows stops at the drive") << System::Windows << "C:\\a" << 3 << "C:/";
}

void TestGetBaseNames::upPath()
{
    QFETCH(System, system);
    QFETCH(QString, path);
    QFETCH(int, level);
    QFETCH(QString, expected);

    QCOMPARE(GetBaseNames(platformFor(system, Build::Development, m_home)).get_uppath(path, level), expected);
}

// The per-user root of each system, relative to the home folder. Each value starts with a slash
// because the test appends it directly to the home path.
void TestGetBaseNames::packagedFolderIsCreatedAndMerged_data()
{
    QTest::addColumn<System>("system");
    QTest::addColumn<QString>("root");

    QTest::addRow("windows") << System::Windows << "/AppData/Local/Rivuded/Zizezir";
    QTest::addRow("macos") << System::MacOS << "/Library/Application Support/rivuded.zizezir";
    QTest::addRow("linux") << System::Linux << "/.local/share/rivuded.zizezir";
}

// Follows a folder through its life: created empty, filled from the package, then refreshed at
// later calls. For folders the shipped files win, the opposite of the rule for single files in
// packagedFileIsCopiedOnce.
void TestGetBaseNames::packagedFolderIsCreatedAndMerged()
{
    QFETCH(System, system);
    QFETCH(QString, root);
    const QString cache = m_home + root + "/cache";
    const GetBaseNames names = packaged(system);

    // Nothing shipped: the per-user folder starts empty.
    QCOMPARE(names.get_writable_path("cache"), cache);
    QVERIFY(QFileInfo(cache).isDir());
    // Hidden entries are included in the check, since a stray dot file would otherwise go
    // unnoticed.
    QVERIFY(QDir(cache).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // Shipped files replace the per-user ones at every call; sub-folders merge; the user's own files stay.
    writeFile(shipped("cache/update_cache.json"), "shipped");
    writeFile(shipped("cache/sub/.seed"), "seed");
    // Set after the content has been written, because writing would give the file the current time
    // again.
    setModified(shipped("cache/update_cache.json"), kShippedTime);
    QVERIFY(QFile::setPermissions(shipped("cache/update_cache.json"), kShippedPermissions));
    // This file has the same name as a shipped one and must be replaced. The two mine.txt files
    // have no shipped counterpart and must survive, in the folder and in its sub-folder.
    writeFile(cache + "/update_cache.json", "user's");
    writeFile(cache + "/mine.txt", "mine");
    writeFile(cache + "/sub/mine.txt", "mine too");

    // The first pass replaces the user's version. The second meets the changed, read-only file
    // left at the end of the first and must replace it too.
    for (int call = 0; call < 2; ++call) {
        QCOMPARE(names.get_writable_path("cache"), cache);
        QCOMPARE(readFile(cache + "/update_cache.json"), "shipped");
        // Made anew in each pass, since a QFileInfo may keep the facts it has read and would then
        // describe the file before the second copy.
        const QFileInfo copy(cache + "/update_cache.json");
        QCOMPARE(copy.lastModified(), kShippedTime);
        QCOMPARE(copy.permissions() & kPermissionBits, kShippedPermissions);
        QCOMPARE(readFile(cache + "/sub/.seed"), "seed");
        QCOMPARE(readFile(cache + "/mine.txt"), "mine");
        QCOMPARE(readFile(cache + "/sub/mine.txt"), "mine too");
        // The next start overwrites again, even a copy the user made read-only.
        writeFile(cache + "/update_cache.json", "changed by the user");
        // A read-only file can't be opened for writing, so simply writing over it would fail. The
        // next call has to replace it all the same and bring back the shipped permissions.
        QVERIFY(QFile::setPermissions(cache + "/update_cache.json", QFileDevice::ReadOwner));
    }
}

// Links in the package must not be followed or recreated, or content from outside the package
// would end up in the user's folder. The ordinary file beside them shows that the copy did run.
void TestGetBaseNames::packagedFolderSkipsLinks()
{
    const QString outside = m_tmp->path() + "/outside";
    writeFile(outside + "/secret.txt", "secret");
    writeFile(shipped("cache/kept.txt"), "kept");
    QVERIFY(QFile::link(outside, shipped("cache/folder-link")));
    QVERIFY(QFile::link(outside + "/secret.txt", shipped("cache/file-link.txt")));

    const QString cache = packaged().get_writable_path("cache");
    QCOMPARE(readFile(cache + "/kept.txt"), "kept");
    QVERIFY(!QFileInfo::exists(cache + "/folder-link"));
    // exists() follows a link and is false for one whose target is gone. isSymLink() looks at the
    // link itself, so together they rule out a dangling link as well.
    QVERIFY(!QFileInfo(cache + "/folder-link").isSymLink());
    QVERIFY(!QFileInfo::exists(cache + "/file-link.txt"));
}

// A single file is copied only while the user has none, so results written by the program are not
// lost at the next start. The three stages use one GetBaseNames object, which must therefore look
// at the disk at each call.
void TestGetBaseNames::packagedFileIsCopiedOnce()
{
    const QString stats = m_home + "/.local/share/rivuded.zizezir/logger_stats.txt";
    const GetBaseNames names = packaged();

    // Nothing shipped: the path comes back, the file is left to whoever writes it.
    QCOMPARE(names.get_writable_path("logger_stats.txt"), stats);
    QVERIFY(!QFileInfo::exists(stats));

    // First call with a shipped copy: content, time stamp and permission bits arrive.
    writeFile(shipped("logger_stats.txt"), "shipped");
    setModified(shipped("logger_stats.txt"), kShippedTime);
    QVERIFY(QFile::setPermissions(shipped("logger_stats.txt"), kShippedPermissions));
    QCOMPARE(names.get_writable_path("logger_stats.txt"), stats);
    QCOMPARE(readFile(stats), "shipped");
    // Compares with the time read back from the shipped file first, then with the fixed value. If
    // only the second check fails, the time was already different on the source file.
    QCOMPARE(QFileInfo(stats).lastModified(), QFileInfo(shipped("logger_stats.txt")).lastModified());
    QCOMPARE(QFileInfo(stats).lastModified(), kShippedTime);
    QCOMPARE(QFileInfo(stats).permissions() & kPermissionBits, kShippedPermissions);

    // An existing per-user file is returned untouched, though the shipped copy differs.
    writeFile(stats, "the user's results");
    // An hour back, so that a file written again during the call would show a clearly different
    // time.
    const QDateTime userTime = QDateTime::currentDateTimeUtc().addSecs(-3600);
    setModified(stats, userTime);
    QCOMPARE(names.get_writable_path("logger_stats.txt"), stats);
    QCOMPARE(readFile(stats), "the user's results");
    QCOMPARE(QFileInfo(stats).lastModified(), userTime);

    // A nested file gets its parent folder.
    QCOMPARE(names.get_writable_path("logs/logger_keywords.txt"),
             m_home + "/.local/share/rivuded.zizezir/logs/logger_keywords.txt");
    QVERIFY(QFileInfo(m_home + "/.local/share/rivuded.zizezir/logs").isDir());
}

// A last component names a file when a "." lies neither first nor last in it.
void TestGetBaseNames::fileOrFolderByItsName_data()
{
    // The name alone decides, since nothing exists on disk yet: "a.b" has a dot inside and is a
    // file, while ".hidden" and "name." are folders. Only the last component counts, so the dot in
    // "x.y/cache" has no effect.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("isFile");

    QTest::addRow("logger_stats.txt") << "logger_stats.txt" << true;
    QTest::addRow("a.b") << "a.b" << true;
    QTest::addRow("cache") << "cache" << false;
    QTest::addRow("leading dot") << ".hidden" << false;
    QTest::addRow("trailing dot") << "name." << false;
    QTest::addRow("nested folder") << "x.y/cache" << false;
}

void TestGetBaseNames::fileOrFolderByItsName()
{
    QFETCH(QString, relative);
    QFETCH(bool, isFile);

    const QString path = packaged().get_writable_path(relative);
    QCOMPARE(path, m_home + "/.local/share/rivuded.zizezir/" + relative);
    // No shipped copy: a folder is created, a file is not.
    QCOMPARE(QFileInfo(path).isDir(), !isFile);
    // Together with the line before, this rules out a plain file where a folder is expected, and
    // anything at all where a file is expected.
    QCOMPARE(QFileInfo::exists(path), !isFile);
}

// A development build uses the resource folder itself for writing, so nothing is copied and an
// existing file comes back as it is. Folders are still created when they are missing.
void TestGetBaseNames::developmentRunWritesBesideResources()
{
    BaseNamesPlatform p = platformFor(System::Linux, Build::Development, m_home);
    p.projectFolder = m_project;
    p.executablePath = m_project + "/build/app/zizezir";
    const GetBaseNames names(p);
    const QString resources = m_project + "/to_include";

    QCOMPARE(names.get_writable_path("logger_stats.txt"), resources + "/logger_stats.txt");
    QVERIFY(!QFileInfo::exists(resources + "/logger_stats.txt"));

    writeFile(resources + "/logger_keywords.txt", "earlier run");
    QCOMPARE(names.get_writable_path("logger_keywords.txt"), resources + "/logger_keywords.txt");
    QCOMPARE(readFile(resources + "/logger_keywords.txt"), "earlier run");

    QCOMPARE(names.get_writable_path("cache"), resources + "/cache");
    QVERIFY(QFileInfo(resources + "/cache").isDir());

    // Nothing goes to the per-user folders.
    QVERIFY(QDir(m_home).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Puts obstacles at different places on disk and expects a GetBaseNamesError for each, not a path
// that can't be used.
void TestGetBaseNames::failuresAreReported()
{
    const QString root = m_home + "/.local/share/rivuded.zizezir";
    const GetBaseNames names = packaged();

    // A file where the per-user "cache" folder belongs.
    writeFile(root + "/cache", "in the way");
    QVERIFY_THROWS_EXCEPTION(GetBaseNamesError, names.get_writable_path("cache"));
    // The call is repeated to read the message, which must name the path in the way. Nothing has
    // changed on disk, so it fails again for the same reason.
    try {
        names.get_writable_path("cache");
    } catch (const GetBaseNamesError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(root + "/cache"), e.what());
    }
    // A file where a parent folder belongs.
    QVERIFY_THROWS_EXCEPTION(GetBaseNamesError, names.get_application_support_path("cache/sub/x.txt"));

    // A shipped file that cannot be copied because the user has a folder of that name.
    writeFile(shipped("seeds/update_cache.json"), "shipped");
    // The folder has the name of the shipped file and isn't empty, so it can't give way to the
    // copy without losing the user's content.
    QVERIFY(QDir().mkpath(root + "/seeds/update_cache.json/own"));
    QVERIFY_THROWS_EXCEPTION(GetBaseNamesError, names.get_writable_path("seeds"));
    QVERIFY(QFileInfo(root + "/seeds/update_cache.json/own").isDir());

    // The per-user root itself cannot be made.
    const QString otherHome = m_tmp->path() + "/other-home";
    // A plain file named .local blocks every folder below it, so the data root can't be created at
    // all.
    writeFile(otherHome + "/.local", "in the way");
    const GetBaseNames blocked(platformFor(System::Linux, Build::Packaged, otherHome));
    QVERIFY_THROWS_EXCEPTION(GetBaseNamesError, blocked.get_application_support_path());
}

// The running program's facts: environment read at each call, resources in the project of a development build.
void TestGetBaseNames::runningPlatform()
{
    const BaseNamesPlatform p = BaseNamesPlatform::running();
#if defined(Q_OS_LINUX)
    QCOMPARE(p.system, System::Linux);
#endif
    QCOMPARE(p.executablePath, QCoreApplication::applicationFilePath());
    QCOMPARE(p.homeFolder, QDir::homePath());

    const GetBaseNames names;
    // The project folder and its resources are expected in a development build only, so a packaged
    // build skips these two checks.
    if (p.build == Build::Development) {
        QCOMPARE(names.get_resource_path(), p.projectFolder + "/to_include");
        QVERIFY(QFileInfo(names.get_resource_path("help")).isDir());
    }

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The value alone isn't enough to restore the variable: qgetenv returns empty bytes both for
    // an unset variable and for an empty one, so whether it was set is kept separately.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // Changed after names was built, so the new value can only take effect if the environment is
    // read at the call. The trailing blank must be trimmed here too.
    qputenv("XDG_DATA_HOME", (m_tmp->path() + "/xdg ").toUtf8());
    const QString root = names.get_application_support_path();
    // The variable is restored before the comparison, because a failing QCOMPARE leaves the
    // function at once and later code would then run with the changed value.
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(root, m_tmp->path() + "/xdg/rivuded.zizezir");
#endif
}

// Creates the application object before the tests run; QCoreApplication::applicationFilePath() in
// runningPlatform depends on it.
QTEST_MAIN(TestGetBaseNames)
#include "tst_get_base_names.moc"
