#include "files/GetBaseNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

// The build says whether this is a package and where the project lies (see app/CMakeLists.txt).
#ifndef ZIZEZIR_PACKAGED
#define ZIZEZIR_PACKAGED 0
#endif
#ifndef ZIZEZIR_PACKAGE_DIR
#define ZIZEZIR_PACKAGE_DIR ""
#endif
#ifndef ZIZEZIR_PROJECT_DIR
#error "ZIZEZIR_PROJECT_DIR must name the project's top folder"
#endif

namespace {

using System = BaseNamesPlatform::System;

// A path cut into its root ("", "/", "C:/", "C:", "//server/share/") and its components, without empty and
// "." components. Qt's QDir::cleanPath would also fold ".." and only knows the running system's rules, so the
// few lines below do it for whichever system the platform names.
struct SplitPath
{
    QString root;
    QStringList parts;

    QString joined() const { return root + parts.join(u'/'); }
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

SplitPath splitPath(System system, QString path)
{
    SplitPath out;
    if (system == System::Windows) {
        path.replace(u'\\', u'/');
        if (path.startsWith(QStringLiteral("//"))) {
            // A network path: its server and share form the root, as a drive letter does.
            QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
            out.root = QStringLiteral("//");
            for (int i = 0; i < 2 && !parts.isEmpty(); ++i)
                out.root += parts.takeFirst() + u'/';
            path = parts.join(u'/');
        } else if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':') {
            const bool rooted = path.size() >= 3 && path[2] == u'/';
            out.root = path.left(2) + (rooted ? QStringLiteral("/") : QString());
            path = path.mid(2);
        } else if (path.startsWith(u'/')) {
            out.root = QStringLiteral("/");
        }
    } else if (path.startsWith(u'/')) {
        out.root = QStringLiteral("/");
    }
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part != u'.')
            out.parts.append(part);
    }
    return out;
}

QString joinPath(System system, const QString& base, const QString& relative)
{
    SplitPath b = splitPath(system, base);
    const SplitPath r = splitPath(system, relative);
    if (r.root.isEmpty()) {
        b.parts.append(r.parts);
        return b.joined();
    }
    // On Windows "/x" is rooted on the base's drive (or network share).
    if (system == System::Windows && r.root == u'/' && !b.root.isEmpty() && b.root != u'/')
        return SplitPath {b.root.endsWith(u'/') ? b.root : b.root + u'/', r.parts}.joined();
    return r.joined();
}

QString upPath(System system, const QString& path, int level)
{
    SplitPath s = splitPath(system, path);
    s.parts.resize(std::max<qsizetype>(0, s.parts.size() - std::max(0, level)));
    return s.joined();
}

// The rule that tells a file from a folder: a "." that is neither the first nor the last character.
bool namesFile(const QString& lastComponent)
{
    return lastComponent.size() > 2 && lastComponent.mid(1, lastComponent.size() - 2).contains(u'.');
}

// Links are never followed out of the shipped folder: the package seeds only what it holds itself.
bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

bool samePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

[[noreturn]] void fail(const QString& message)
{
    throw GetBaseNamesError(message.toStdString());
}

void ensureFolder(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    // std::filesystem rather than QDir::mkpath: it tells why a folder could not be made.
    std::error_code error;
    std::filesystem::create_directories(QFileInfo(path).filesystemFilePath(), error);
    const QFileInfo made(path);
    if (!made.isDir()) {
        QString reason = QStringLiteral("the reason is unknown");
        if (made.exists())
            reason = QStringLiteral("a file of that name is in the way");
        else if (error)
            reason = QString::fromLocal8Bit(error.message().c_str());
        fail(QStringLiteral("Cannot create the folder \"%1\": %2.").arg(path, reason));
    }
}

// Copies content, permission bits and time stamps. The content goes through QSaveFile, so a failed copy leaves
// an earlier per-user file as it was, and a read-only earlier copy can still be replaced.
void copyWithStamps(const QFileInfo& source, const QString& target)
{
    const auto copyFailed = [&](const QString& reason) {
        fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3.").arg(source.filePath(), target, reason));
    };

    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        copyFailed(in.errorString());
    const QFileInfo old(target);
    if (old.isFile() && !old.isWritable())
        QFile::setPermissions(target, old.permissions() | QFileDevice::WriteOwner);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        copyFailed(out.errorString());
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            copyFailed(in.errorString());
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            copyFailed(out.errorString());
    }
    if (!out.commit())
        copyFailed(out.errorString());

    // Times before permissions: a read-only copy could no longer be opened to stamp it.
    QFile stamped(target);
    if (!stamped.open(QIODevice::ReadWrite)
        || !stamped.setFileTime(source.lastModified(), QFileDevice::FileModificationTime)
        || (source.lastRead().isValid() && !stamped.setFileTime(source.lastRead(), QFileDevice::FileAccessTime)))
        copyFailed(stamped.errorString());
    stamped.close();
    if (!QFile::setPermissions(target, source.permissions()))
        copyFailed(QStringLiteral("the permissions cannot be set"));
}

// Merges the folder source into target: sub-folders are merged, files of the same name replaced, files that
// only the target holds stay. Neither Qt nor std::filesystem has a recursive copy that keeps time stamps.
// `guard` is the target's canonical path: when the target lies inside the source, it is not copied into itself.
void mergeFolder(const QString& source, const QString& target, const QString& guard)
{
    ensureFolder(target);
    if (!QFileInfo(source).isReadable())
        fail(QStringLiteral("Cannot read the folder \"%1\".").arg(source));
    const QFileInfoList entries
        = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (isLink(entry))
            continue;
        const QString targetPath = target + u'/' + entry.fileName();
        if (entry.isDir()) {
            if (entry.canonicalFilePath() != guard)
                mergeFolder(entry.filePath(), targetPath, guard);
        } else if (entry.isFile()) {
            copyWithStamps(entry, targetPath);
        }
        // Sockets, pipes and devices are no resources; copying a pipe would block.
    }
}

} // namespace

BaseNamesPlatform BaseNamesPlatform::running()
{
    BaseNamesPlatform p;
#if defined(Q_OS_WIN)
    p.system = System::Windows;
#elif defined(Q_OS_MACOS)
    p.system = System::MacOS;
#elif defined(Q_OS_LINUX)
    p.system = System::Linux;
#else
    p.system = System::Other;
#endif
    p.environment = [](const char* name) {
        return qEnvironmentVariable(name);
    };
    p.homeFolder = QDir::homePath();
    if (QCoreApplication::instance())
        p.executablePath = QCoreApplication::applicationFilePath();
#if defined(Q_OS_LINUX)
    else
        p.executablePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    p.build = ZIZEZIR_PACKAGED ? Build::Packaged : Build::Development;
    // The project's top folder comes from the build, not from this file's own location: the source lies two
    // levels down (app/files), and the build names the top folder whatever the compiler makes of __FILE__.
    p.projectFolder = QStringLiteral(ZIZEZIR_PROJECT_DIR);
    // An install can keep its files apart from the program (e.g. <prefix>/share/zizezir on Linux): the build
    // then names that folder relative to the executable's, so the install stays relocatable.
    const QString packageDir = QStringLiteral(ZIZEZIR_PACKAGE_DIR);
    p.packageFolder = packageDir.isEmpty()
        ? defaultPackageFolder(p.system, p.executablePath)
        : QDir::cleanPath(QFileInfo(p.executablePath).dir().absoluteFilePath(packageDir));
    return p;
}

QString BaseNamesPlatform::defaultPackageFolder(System system, const QString& executablePath)
{
    const QString executableDir = upPath(system, executablePath, 1);
    if (system == System::MacOS)
        return joinPath(system, upPath(system, executableDir, 1), QStringLiteral("Resources"));
    return executableDir;
}

GetBaseNames::GetBaseNames(const QString& res_path)
    : GetBaseNames(BaseNamesPlatform::running(), res_path)
{ }

GetBaseNames::GetBaseNames(BaseNamesPlatform platform, const QString& res_path)
    : m_platform(std::move(platform))
{
    m_executableDir = get_uppath(m_platform.executablePath, 1);
    if (m_platform.build == BaseNamesPlatform::Build::Packaged) {
        m_sourceDir = join(m_platform.packageFolder, QString());
        m_resourceBaseDir = join(m_sourceDir, QStringLiteral("app_resources"));
        // On macOS the executable lies in <bundle>/Contents/MacOS; the application folder holds the bundle.
        m_applicationBaseDir = m_platform.system == System::MacOS ? get_uppath(m_executableDir, 3) : m_executableDir;
    } else {
        m_sourceDir = join(m_platform.projectFolder, QString());
        m_resourceBaseDir = join(m_sourceDir, res_path);
        m_applicationBaseDir = m_sourceDir;
    }
}

QString GetBaseNames::get_resource_path(const QString& relative_path) const
{
    return join(m_resourceBaseDir, relative_path);
}

QString GetBaseNames::get_application_support_path(const QString& relative_path) const
{
    const QString path = join(dataRoot(), relative_path);
    ensureFolder(relative_path.isEmpty() ? path : get_uppath(path, 1));
    return path;
}

QString GetBaseNames::get_writable_path(const QString& relative_path) const
{
    QString target;
    QString source;
    if (m_platform.build == BaseNamesPlatform::Build::Packaged) {
        target = get_application_support_path(relative_path);
        source = get_resource_path(relative_path);
    } else {
        // A development run writes beside the resources it reads.
        target = source = get_resource_path(relative_path);
    }

    const QStringList parts = splitPath(m_platform.system, target).parts;
    const QFileInfo sourceInfo(source);
    if (!namesFile(parts.isEmpty() ? QString() : parts.last())) {
        ensureFolder(target);
        if (sourceInfo.isDir() && !isLink(sourceInfo) && !samePath(source, target))
            mergeFolder(source, target, QFileInfo(target).canonicalFilePath());
        return target;
    }

    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink())
        return target;
    ensureFolder(get_uppath(target, 1));
    if (sourceInfo.isFile() && !isLink(sourceInfo) && !samePath(source, target))
        copyWithStamps(sourceInfo, target);
    return target;
}

QString GetBaseNames::get_application_path(const QString& relative_path) const
{
    return join(m_applicationBaseDir, relative_path);
}

QString GetBaseNames::get_uppath(const QString& path, int level) const
{
    return upPath(m_platform.system, path, level);
}

QString GetBaseNames::dataRoot() const
{
    const auto variable = [this](const char* name) {
        return m_platform.environment ? m_platform.environment(name).trimmed() : QString();
    };
    const QString& home = m_platform.homeFolder;
    switch (m_platform.system) {
        case System::Windows: {
            const QString local = variable("LOCALAPPDATA");
            return local.isEmpty() ? join(home, QStringLiteral("AppData/Local/Rivuded/Zizezir"))
                                   : join(local, QStringLiteral("Rivuded/Zizezir"));
        }
        case System::MacOS:
            return join(home, QStringLiteral("Library/Application Support/rivuded.zizezir"));
        case System::Linux:
        case System::Other:
            break;
    }
    const QString dataHome = variable("XDG_DATA_HOME");
    return dataHome.isEmpty() ? join(home, QStringLiteral(".local/share/rivuded.zizezir"))
                              : join(dataHome, QStringLiteral("rivuded.zizezir"));
}

QString GetBaseNames::join(const QString& base, const QString& relative) const
{
    return joinPath(m_platform.system, base, relative);
}
