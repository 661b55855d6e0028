#include "globalinclude.h"

#include "platform/RegistryKey.h"

#include <QProcessEnvironment>

namespace Product {

WindowsPath programIn(const WindowsPath &folder)
{
    return folder / Program;
}

WindowsPath programFolderIn(const WindowsPath &folder)
{
    return folder / QStringLiteral("bin\\32bit");
}

WindowsPath uninstallerIn(const WindowsPath &folder)
{
    return folder / Uninstaller;
}

WindowsPath runtimeInstallerIn(const WindowsPath &folder)
{
    return folder / RuntimeInstaller;
}

WindowsPath desktopShortcut()
{
    const WindowsPath home(systemEnvironmentValue(QStringLiteral("HOMEDRIVE"))
                           + systemEnvironmentValue(QStringLiteral("HOMEPATH")));
    return home / QStringLiteral("Desktop") / ShortcutName;
}

WindowsPath startMenuShortcut()
{
    return WindowsPath(StartMenuFolder) / ShortcutName;
}

WindowsPath startMenuUninstallShortcut()
{
    return WindowsPath(StartMenuFolder) / UninstallShortcutName;
}

} // namespace Product

QString systemEnvironmentValue(const QString &name)
{
    return QProcessEnvironment::systemEnvironment().value(name);
}

QString getOldInstallPath()
{
    const QString uninstallString = RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"));
    const int slash = uninstallString.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? uninstallString : uninstallString.left(slash);
}
