#pragma once

#include "ProductDefinition.h"
#include "platform/WindowsPath.h"

#include <QString>

// Names, keys and paths of the installed product, and the helpers that
// several parts of the installer share.

namespace Product {
// Name, Brand, DisplayName, Edition, Publisher, Version, the files in the
// installation folder and the rest of the product definition come from the
// build (ProductDefinition.h); these are built from them.
inline const QString Payload = QStringLiteral(":/ReleaseBin/Tavio.zip");          // the embedded archive
inline const QString UninstallKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + Name;
inline const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\") + Protocol; // the URL protocol
inline const QString ShortcutName = DisplayName + QStringLiteral(".lnk");
inline const QString UninstallShortcutName = DisplayName + QStringLiteral("卸载程序.lnk");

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

// The path in double quotes, as Windows wants a program's path in a command
// line or a registry value that it runs or reads a program from: unquoted, a
// path with spaces is tried word by word ("C:\Program.exe" first).
QString quoted(const QString &path);

// The folder of an earlier installation, taken from the uninstall entry's
// "UninstallString", quoted or not (the path's text before its last
// backslash, or all of it when it has none); empty when no installation is
// recorded.
QString getOldInstallPath();

// The folder offered for a first installation: beside the common files
// folder, "C:\Program Files (x86)\<default folder>" as a rule.
QString defaultInstallFolder();
