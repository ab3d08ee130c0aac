// The PlatformKey and the local build; see UpdatePlatform.h.
#include "updates/UpdatePlatform.h"

#include "window/Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;
using Global::Version;

// Works out which manifest entry fits the running system and which local build to compare with it.
// running() gathers the facts, and the functions taking a facts argument derive the key from those
// alone, so they can be fed made-up facts. The keys returned here must match the ones
// _get_local_platform_build() tests, or the build falls back to 1.
UpdatePlatformFacts UpdatePlatformFacts::running()
{
    UpdatePlatformFacts facts;
#if defined(Q_OS_WIN)
    facts.system = System::Windows;
    // applicationDirPath() needs an application object; without one the list is left unfilled.
    if (QCoreApplication::instance() != nullptr) {
        facts.executableFolderEntries
            = QDir(QCoreApplication::applicationDirPath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
#elif defined(Q_OS_MACOS)
    facts.system = System::MacOS;
#elif defined(Q_OS_LINUX)
    facts.system = System::Linux;
#endif
    facts.machine = QSysInfo::currentCpuArchitecture();
    return facts;
}

namespace UpdateCheck {

std::optional<QString> detect_windows_distribution_type(const UpdatePlatformFacts& facts)
{
    if (facts.system != UpdatePlatformFacts::System::Windows)
        return std::nullopt;
    // Windows file names ignore letter case, and so does the match.
    static const QRegularExpression uninstaller = QRegularExpression::fromWildcard(u"unins*.exe", Qt::CaseInsensitive);
    // The wildcard has to match the whole name: "unins000.exe" marks an installed copy,
    // "myunins.exe" does not. With no match, or an empty list, the copy counts as portable.
    for (const QString& name : facts.executableFolderEntries) {
        if (uninstaller.match(name).hasMatch())
            return u"windows_installer"_s;
    }
    return u"windows_portable"_s;
}

QString _get_platform_name(const UpdatePlatformFacts& facts)
{
    switch (facts.system) {
        case UpdatePlatformFacts::System::Windows:
            // Dereferencing is sound because the detection gives nullopt only for systems other
            // than Windows.
            return *detect_windows_distribution_type(facts);
        case UpdatePlatformFacts::System::MacOS: {
            const QString machine = facts.machine.toLower();
            // Both words are needed, since "aarch64" does not contain "arm"; "x86_64" contains
            // neither and gives the Intel key.
            const bool silicon = machine.contains("arm"_L1) || machine.contains("aarch64"_L1);
            return silicon ? u"macos_silicon"_s : u"macos_intel"_s;
        }
        case UpdatePlatformFacts::System::Linux:
            return u"linux"_s;
        case UpdatePlatformFacts::System::Other:
            break;
    }
    // Reached for System::Other, which thus shares the portable Windows key.
    return u"windows_portable"_s;
}

// Gathers the facts anew on each call, which on Windows lists the program's folder again.
QString _get_platform_name()
{
    return _get_platform_name(UpdatePlatformFacts::running());
}

qint64 _get_local_platform_build(const QString& platform_key)
{
    // Version's builds are whole numbers already, which build coercion would leave as they are.
    if (platform_key == "windows_installer"_L1 || platform_key == "windows_portable"_L1)
        return Version::APP_BUILD_WIN;
    if (platform_key == "macos_intel"_L1)
        return Version::APP_BUILD_MAC_INTEL;
    if (platform_key == "macos_silicon"_L1)
        return Version::APP_BUILD_MAC_SILICON;
    if (platform_key == "linux"_L1)
        return Version::APP_BUILD_LINUX;
    // An unknown key gets 1, equal to the default for a manifest entry without a build, so equal
    // versions then give no update.
    return 1;
}

} // namespace UpdateCheck
