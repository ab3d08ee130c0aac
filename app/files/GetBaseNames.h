// Where shipped resources and per-user writable files lie on Windows, macOS and Linux, and the creation and
// seeding of the per-user folders. Used on the GUI thread (main window) and by the update checker's constructor.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

// The facts about the running system that decide every path rule. Filled by running() for the real program;
// tests fill it by hand to check the Windows, macOS and Linux rules on one machine.
struct BaseNamesPlatform
{
    enum class System { Windows, MacOS, Linux, Other };
    enum class Build { Development, Packaged };

    System system = System::Other;
    // Reads an environment variable when a path is asked for (not when the object is built); an unset
    // variable gives an empty text.
    std::function<QString(const char* name)> environment;
    QString homeFolder;
    QString executablePath;
    Build build = Build::Development;
    // Development run: the project's top folder, which holds the resource folder "to_include".
    QString projectFolder;
    // Packaged build: the folder with the package's own files, which holds "app_resources".
    QString packageFolder;

    // The running program's facts; the build kind, the project folder and the package folder come from the
    // build (see app/CMakeLists.txt).
    static BaseNamesPlatform running();
    // Where a package keeps its files when the build names no folder: the executable's folder on Windows,
    // Linux and other systems, the bundle's Contents/Resources folder on macOS.
    static QString defaultPackageFolder(System system, const QString& executablePath);
};

// A per-user folder that cannot be created or a seed file that cannot be copied. The message names the path
// and, where known, the system's reason.
class GetBaseNamesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Resolves resource paths and per-user writable paths. Every returned path uses forward slashes, on Windows
// too ("C:/Users/…"). Joining a base folder with a relative path drops empty and "." components and doubled
// separators, keeps "..", and a relative path that is itself absolute replaces the base.
// Objects share no state; each caller builds its own.
class GetBaseNames
{
public:
    // Uses the running program's facts. Touches nothing on disk.
    explicit GetBaseNames(const QString& res_path = QStringLiteral("to_include"));
    // Uses the given facts; res_path names the resource folder inside the project's top folder of a
    // development run. Touches nothing on disk.
    explicit GetBaseNames(BaseNamesPlatform platform, const QString& res_path = QStringLiteral("to_include"));

    // The shipped resource at relative_path (the resource folder itself when empty). Checks and creates
    // nothing: a missing resource is the caller's concern.
    QString get_resource_path(const QString& relative_path = QString()) const;

    // relative_path below the per-user data root. Creates the path's parent folder (the root itself when
    // relative_path is empty) with all missing parents. Throws GetBaseNamesError when that fails.
    QString get_application_support_path(const QString& relative_path = QString()) const;

    // A per-user path that can be written. Development run: the resource location itself, where only a folder
    // target is created. Packaged build: below the per-user data root; a folder (a last component without a
    // "." inside it) is created and the shipped folder of the same name merged into it at every call,
    // overwriting files of the same name; a file is copied from the shipped one only when it does not exist
    // yet. Copies keep the shipped permission bits and time stamps. Symbolic links, shortcuts and junctions in
    // the shipped folder are skipped, so nothing outside the package is ever copied. Throws GetBaseNamesError
    // when a folder cannot be created or a copy fails.
    QString get_writable_path(const QString& relative_path = QString()) const;

    // The folder that holds the application (the bundle's folder on macOS) joined with relative_path.
    QString get_application_path(const QString& relative_path = QString()) const;

    // path without its last level components, split at the system's separators ("/", and "\" on Windows).
    // Never climbs above the root: "/a" less 3 is "/", "C:/a" less 3 is "C:/", a relative path runs out at "".
    QString get_uppath(const QString& path, int level) const;

private:
    QString dataRoot() const;
    QString join(const QString& base, const QString& relative) const;

    BaseNamesPlatform m_platform;
    QString m_executableDir;
    QString m_sourceDir;
    QString m_resourceBaseDir;
    QString m_applicationBaseDir;
};
