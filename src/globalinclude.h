#pragma once

#include "platform/WindowsPath.h"

#include <QString>

// Names, keys and paths of the installed product, and the helpers that
// several parts of the installer share.

namespace Product {
inline const QString Name = QStringLiteral("CorvaneLite");       // folder, registry key, probe key, Start-menu folder
inline const QString Version = QStringLiteral("1.0.0");
inline const QString VersionType = QStringLiteral("Release_");
inline const QString Edition = QStringLiteral("官方推流精简版");
inline const QString Program = QStringLiteral("bin\\32bit\\CorvaneLite32.exe");  // relative to the install folder
inline const QString Uninstaller = QStringLiteral("CorvaneLiteUninstall.exe");   // relative to the install folder
inline const QString RuntimeInstaller = QStringLiteral("vc_redist.x86.exe");     // relative to the install folder
inline const QString Payload = QStringLiteral(":/ReleaseBin/Tavio.zip");          // the embedded archive
inline const QString UninstallKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneLite");
inline const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\CorvaneLite"); // the URL protocol
inline const QString ShortcutName = QStringLiteral("Corvane精简版.lnk");
inline const QString UninstallShortcutName = QStringLiteral("Corvane精简版卸载程序.lnk");

// The product's files in an installation folder, joined with a backslash to
// the folder as it was given.
WindowsPath programIn(const WindowsPath &folder);
WindowsPath programFolderIn(const WindowsPath &folder); // the program's working folder
WindowsPath uninstallerIn(const WindowsPath &folder);
WindowsPath runtimeInstallerIn(const WindowsPath &folder);

// The product's folder in the Start menu of all users, and the shortcuts
// that an installation makes and a removal deletes, in the folders where the
// shell keeps the Start menu and the user's desktop. Empty when the shell
// cannot tell where that is.
WindowsPath startMenuFolder();
WindowsPath desktopShortcut();
WindowsPath startMenuShortcut();
WindowsPath startMenuUninstallShortcut();
} // namespace Product

// The value of a variable of the process's system environment; empty when unset.
QString systemEnvironmentValue(const QString &name);

// The folder of an earlier installation, taken from the uninstall entry's
// "UninstallString" (the text before its last backslash, or all of it when it
// has none); empty when no installation is recorded.
QString getOldInstallPath();

// The folder offered for a first installation: beside the common files
// folder, "C:\Program Files (x86)\CorvaneLite" as a rule.
QString defaultInstallFolder();
