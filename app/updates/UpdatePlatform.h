// Which kind of installation the application runs as (its PlatformKey) and that installation's own
// build number. Used on an update checker's thread and by the update dialog on the GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The facts about the running system that decide its PlatformKey. running() reads them; tests fill
// them by hand to check every system on one machine.
struct UpdatePlatformFacts
{
    enum class System { Windows, MacOS, Linux, Other };

    System system = System::Other;
    // The processor name the operating system reports for the process ("x86_64", "arm64", ...).
    QString machine;
    // Names of the entries in the folder of the running executable; read on Windows only.
    QStringList executableFolderEntries;

    static UpdatePlatformFacts running();
};

namespace UpdateCheck {

// "windows_installer" when an "unins*.exe" (any letter case) lies beside the executable, otherwise
// "windows_portable"; no value on a system other than Windows. The facts of the running system are
// UpdatePlatformFacts::running().
std::optional<QString> detect_windows_distribution_type(const UpdatePlatformFacts& facts);

// The PlatformKey of the system the facts describe (of the running system without them).
QString _get_platform_name(const UpdatePlatformFacts& facts);
QString _get_platform_name();

// The build of the running application for a PlatformKey, from Version's build constants; 1 for any
// other key.
qint64 _get_local_platform_build(const QString& platform_key);

} // namespace UpdateCheck
