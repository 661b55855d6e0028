/*
 * Derives the program's and the uninstaller's paths from the installation folder and writes the
 * shortcuts one after another. Failures only reach the log; the caller learns of none.
 */
#include "install/ShortcutWriter.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/Platform.h"

#include <QDir>

void ShortcutWriter::createShortcuts(const QString &installPath)
{
    const WindowsPath folder(installPath);
    const WindowsPath program = Product::programIn(folder);

    const WindowsPath startMenu = Product::startMenuFolder();
    // mkdir makes one level only and returns false for a folder already there, hence the check for
    // it first. A failure does not stop the shortcuts below.
    if (startMenu.isEmpty() || (!QDir(startMenu.local()).exists() && !QDir().mkdir(startMenu.local())))
        WRITE_LOG("create StartMenuFileDir error!");

    // Written afresh every time: shortcuts left by an earlier installation
    // may point into a folder that is gone now.
    if (!Platform::createShortcut(Product::startMenuShortcut(), program)) {
        WRITE_LOG("%s", installPath.toUtf8().constData());
        WRITE_LOG("create StartMenuFile error!");
    }
    if (!Platform::createShortcut(Product::startMenuUninstallShortcut(), Product::uninstallerIn(folder)))
        WRITE_LOG("create StartMenuFile error!");

    if (!Platform::createShortcut(Product::desktopShortcut(), program))
        WRITE_LOG("Create desktop shortcut error!");
}
