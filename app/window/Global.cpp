// Naming of release artifacts and the build-number rule; see Global.h.
#include "window/Global.h"

#include <stdexcept>
#include <string_view>

namespace Global {

// The version constant and CMake's project version must not drift apart.
static_assert(std::string_view(Version::APP_VERSION.data(), Version::APP_VERSION.size())
              == std::string_view(ZIZEZIR_PROJECT_VERSION));

namespace {

// The returned view points into the tables' string literals and so stays valid for the life of the
// program. Keys are compared exactly, letter case included: "Linux" is not found and throws.
QLatin1StringView lookUp(const Version::PlatformTable& table, const QString& platform_key)
{
    for (const auto& [key, value] : table) {
        if (key == platform_key)
            return value;
    }
    throw std::invalid_argument("Unknown platform key: " + platform_key.toStdString());
}

QString versionOrDefault(const QString& version)
{
    return version.isEmpty() ? QString(Version::APP_VERSION) : version;
}

} // namespace

QString Version::get_artifact_filename(const QString& platform_key, const QString& version)
{
    // Both lookups come before the branches, so an unknown key throws here and never reaches the
    // last return, which serves the two macOS keys.
    const QLatin1StringView arch = lookUp(PLATFORM_ARCH_LABELS, platform_key);
    const QLatin1StringView extension = lookUp(PLATFORM_EXTENSIONS, platform_key);
    const QString stem = QString(About::APP_NAME) + u'-' + versionOrDefault(version);

    if (platform_key == "windows_installer"_L1)
        return stem + "-windows-"_L1 + arch + "-installer"_L1 + extension;
    if (platform_key == "windows_portable"_L1)
        return stem + "-windows-"_L1 + arch + "-portable"_L1 + extension;
    if (platform_key == "linux"_L1)
        return stem + "-linux-"_L1 + arch + extension;
    // The architecture label tells the two Macs apart: "macos_silicon" with "2.0.0" gives
    // "Zizezir-2.0.0-macos-apple-silicon.dmg".
    return stem + "-macos-"_L1 + arch + extension;
}

QString Version::get_artifact_relative_path(const QString& platform_key, const QString& version)
{
    // For "windows_portable" and an empty version this gives
    // "win/Zizezir-1.4.0-windows-x64-portable.zip".
    return QString(lookUp(PLATFORM_SUBDIRS, platform_key)) + u'/' + get_artifact_filename(platform_key, version);
}

QString Version::get_release_folder_name(const QString& version)
{
    // A version of blanks only is treated like a missing one: "Zizezir" alone names no release.
    QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        trimmed = APP_VERSION;

    // The lower-case copy lets "-Beta" match too. Dots go only from the part before it:
    // "2.0.0-Beta3.1" splits into "200" and "3.1" and becomes "Zizezir200-beta3.1". The 5 below is
    // the length of "-beta"; nothing after it leaves an empty rest.
    const QString lower = trimmed.toLower();
    const qsizetype beta = lower.indexOf("-beta"_L1);
    if (beta >= 0) {
        const QString base = lower.left(beta).remove(u'.');
        const QString rest = lower.mid(beta + 5);
        return QString(About::APP_NAME) + base + "-beta"_L1 + rest;
    }
    // Built from the trimmed text, not the lower-case copy, so letter case survives: "1.5.0-RC1"
    // becomes "Zizezir150-RC1".
    return QString(About::APP_NAME) + trimmed.remove(u'.');
}

QString Version::get_release_notes_filename(const QString& version)
{
    return "release_notes_"_L1 + versionOrDefault(version) + ".html"_L1;
}

QString Version::get_platform_display_name(const QString& platform_key)
{
    return lookUp(PLATFORM_DISPLAY_NAMES, platform_key);
}

Version::BuildPlatform Version::build_platform_for(QStringView systemName, QStringView machineName)
{
    const QString system = systemName.toString().toLower();
    if (system == "winnt"_L1)
        return BuildPlatform::Windows;
    if (system == "darwin"_L1) {
        // Substrings cover both spellings, "arm64" and "aarch64". On a Mac every other name, even
        // an empty one, counts as Intel.
        const QString machine = machineName.toString().toLower();
        const bool arm = machine.contains("arm"_L1) || machine.contains("aarch"_L1);
        return arm ? BuildPlatform::MacSilicon : BuildPlatform::MacIntel;
    }
    if (system == "linux"_L1)
        return BuildPlatform::Linux;
    return BuildPlatform::Other;
}

int Version::build_number_for(BuildPlatform platform)
{
    // Without a default label, a compiler can warn when a new platform is added to the enum and
    // forgotten here. Other leaves the switch and takes the 1 below.
    switch (platform) {
        case BuildPlatform::Windows:
            return APP_BUILD_WIN;
        case BuildPlatform::MacIntel:
            return APP_BUILD_MAC_INTEL;
        case BuildPlatform::MacSilicon:
            return APP_BUILD_MAC_SILICON;
        case BuildPlatform::Linux:
            return APP_BUILD_LINUX;
        case BuildPlatform::Other:
            break;
    }
    return 1;
}

} // namespace Global
