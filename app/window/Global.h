// The application's identity: names, version, build numbers, update addresses and the naming of
// release artifacts, plus the in-memory update preferences. Read from any thread; the Updates
// values are written on the GUI thread only.
#pragma once

#include "BuildConfig.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <utility>

namespace Global {

using namespace Qt::Literals::StringLiterals;

class About
{
public:
    About() = delete;

    static constexpr QLatin1StringView ORG_NAME = "Rivuded"_L1;
    static constexpr QLatin1StringView ORG_DOMAIN = QLatin1StringView(ZIZEZIR_ORG_DOMAIN);
    static constexpr QLatin1StringView APP_NAME = "Zizezir"_L1;
    static constexpr QLatin1StringView DESCRIPTION
        = "Ranks the files of a corpus by how typical they are of it, through its keywords."_L1;
};

class Version
{
public:
    Version() = delete;

    static constexpr QLatin1StringView APP_VERSION = "1.4.0"_L1;
    static constexpr QLatin1StringView APP_VERSION_LONG = "1.4.0.1"_L1;

    static constexpr int APP_BUILD_WIN = 1;
    static constexpr int APP_BUILD_MAC_INTEL = 1;
    static constexpr int APP_BUILD_MAC_SILICON = 1;
    static constexpr int APP_BUILD_LINUX = 1;

    static constexpr QLatin1StringView RELEASE_DATE = "April 21"_L1;
    static constexpr QLatin1StringView RELEASE_YEAR = "2026"_L1;

    static constexpr QLatin1StringView VERSION_CHECK_URL
        = QLatin1StringView("https://" ZIZEZIR_UPDATE_HOST "/software/zizezir/releases/latest_version.json");
    static constexpr QLatin1StringView VERSION_CHECK_URL_BETA
        = QLatin1StringView("https://" ZIZEZIR_UPDATE_HOST "/software/zizezir/releases/latest_version_beta.json");

    // The four platform tables, each keyed by the five PlatformKey texts.
    using PlatformTable = std::array<std::pair<QLatin1StringView, QLatin1StringView>, 5>;

    static constexpr PlatformTable PLATFORM_DISPLAY_NAMES {{
        {"windows_installer"_L1, "Windows Installer"_L1},
        {"windows_portable"_L1, "Windows Portable"_L1},
        {"macos_intel"_L1, "macOS (Intel)"_L1},
        {"macos_silicon"_L1, "macOS (Apple Silicon)"_L1},
        {"linux"_L1, "Linux"_L1},
    }};
    static constexpr PlatformTable PLATFORM_ARCH_LABELS {{
        {"windows_installer"_L1, "x64"_L1},
        {"windows_portable"_L1, "x64"_L1},
        {"macos_intel"_L1, "intel"_L1},
        {"macos_silicon"_L1, "apple-silicon"_L1},
        {"linux"_L1, "x64"_L1},
    }};
    static constexpr PlatformTable PLATFORM_EXTENSIONS {{
        {"windows_installer"_L1, ".exe"_L1},
        {"windows_portable"_L1, ".zip"_L1},
        {"macos_intel"_L1, ".dmg"_L1},
        {"macos_silicon"_L1, ".dmg"_L1},
        {"linux"_L1, ".flatpak"_L1},
    }};
    static constexpr PlatformTable PLATFORM_SUBDIRS {{
        {"windows_installer"_L1, "win"_L1},
        {"windows_portable"_L1, "win"_L1},
        {"macos_intel"_L1, "macos/intel"_L1},
        {"macos_silicon"_L1, "macos/silicon"_L1},
        {"linux"_L1, "linux"_L1},
    }};

    // Release artifact names. An empty version stands for APP_VERSION. A platform_key outside the
    // five PlatformKey texts throws std::invalid_argument naming the key; nothing else throws.
    static QString get_artifact_filename(const QString& platform_key, const QString& version = {});
    // The key's subfolder, "/", the artifact file name; forward slashes on every system.
    static QString get_artifact_relative_path(const QString& platform_key, const QString& version = {});
    // "Zizezir" and the version without dots; a "-beta" part is kept in lower case ("Zizezir200-beta3").
    static QString get_release_folder_name(const QString& version = {});
    static QString get_release_notes_filename(const QString& version = {});
    static QString get_platform_display_name(const QString& platform_key);

    // Which build a platform runs. The rule is kept apart from the running system, so that every
    // branch can be checked on any one machine.
    enum class BuildPlatform { Windows, MacIntel, MacSilicon, Linux, Other };

    // systemName as QSysInfo::kernelType() reports it ("winnt", "darwin", "linux", ...);
    // machineName as the operating system reports the processor ("x86_64", "arm64", "aarch64", ...).
    static BuildPlatform build_platform_for(QStringView systemName, QStringView machineName);
    // APP_BUILD_WIN, APP_BUILD_MAC_INTEL, APP_BUILD_MAC_SILICON or APP_BUILD_LINUX; 1 for any other system.
    static int build_number_for(BuildPlatform platform);
};

// Update preferences of this session. Never stored: every start begins with these defaults.
// Written and read on the GUI thread only.
class Updates
{
public:
    Updates() = delete;

    static inline bool checkOnStartup = true;
    // Local date and time at which the last update check started, ISO-8601; empty before the first.
    static inline QString lastCheckDate;
    // The version the user chose to skip; empty when none.
    static inline QString skippedVersion;
};

} // namespace Global
