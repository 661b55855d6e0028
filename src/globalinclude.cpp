#include "globalinclude.h"

#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QProcessEnvironment>

namespace {

// Joined only to a folder the shell named: below an empty folder the name
// would stand for a file at the root of the current drive.
WindowsPath inFolder(const WindowsPath &folder, const QString &name)
{
    return folder.isEmpty() ? WindowsPath() : folder / name;
}

} // namespace

namespace Product {

WindowsPath programIn(const WindowsPath &folder)
{
    return folder / Program;
}

WindowsPath programFolderIn(const WindowsPath &folder)
{
    // The folder part of the program's path.
    return folder / Program.left(Program.lastIndexOf(QLatin1Char('\\')));
}

WindowsPath uninstallerIn(const WindowsPath &folder)
{
    return folder / Uninstaller;
}

WindowsPath runtimeInstallerIn(const WindowsPath &folder)
{
    return folder / RuntimeInstaller;
}

WindowsPath startMenuFolder()
{
    return inFolder(Platform::commonProgramsFolder(), Name);
}

WindowsPath desktopShortcut()
{
    return inFolder(Platform::desktopFolder(), ShortcutName);
}

WindowsPath startMenuShortcut()
{
    return inFolder(startMenuFolder(), ShortcutName);
}

WindowsPath startMenuUninstallShortcut()
{
    return inFolder(startMenuFolder(), UninstallShortcutName);
}

} // namespace Product

QString systemEnvironmentValue(const QString &name)
{
    return QProcessEnvironment::systemEnvironment().value(name);
}

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Installations of this version quote the uninstaller's path, as Windows
// needs it for a path with spaces; earlier ones wrote it bare. A quoted path
// ends at its closing quote, whatever follows it.
QString getOldInstallPath()
{
    QString uninstallString = RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"));
    if (uninstallString.startsWith(QLatin1Char('"')))
        uninstallString = uninstallString.mid(1).section(QLatin1Char('"'), 0, 0);
    const int slash = uninstallString.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? uninstallString : uninstallString.left(slash);
}

// "C:\Program Files (x86)\Common Files" gives "C:\Program Files (x86)\<default folder>",
// which a 32-bit process on 64-bit Windows sees as the 32-bit program files
// folder.
QString defaultInstallFolder()
{
    const QString commonFiles = systemEnvironmentValue(QStringLiteral("CommonProgramFiles"));
    return commonFiles.left(commonFiles.lastIndexOf(QLatin1Char('\\')) + 1) + Product::DefaultFolder;
}
