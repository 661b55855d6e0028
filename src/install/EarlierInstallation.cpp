/*
 * Treats the uninstall entry's path as a claim the disk must bear out: folder() drops it unless a
 * manifest or the program is there, and elsewhereThan() builds on that answer, while recordedIn()
 * starts from the manifest and consults the entry only without one.
 */
#include "install/EarlierInstallation.h"

#include "globalinclude.h"
#include "options/InstallPathRule.h"
#include "removal/DeleteDirectoryThread.h"

#include <QDir>
#include <QFileInfo>

WindowsPath EarlierInstallation::folder()
{
    const WindowsPath recorded(getOldInstallPath());
    if (recorded.isEmpty() || !recorded.isAbsolute())
        return WindowsPath();
    const bool hasRecord = InstallManifest::read(QDir::cleanPath(recorded.local())).isRecorded()
                           || QFileInfo::exists(Product::programIn(recorded).local());
    return hasRecord ? recorded : WindowsPath();
}

WindowsPath EarlierInstallation::elsewhereThan(const QString &folder)
{
    const WindowsPath earlier = EarlierInstallation::folder();
    if (earlier.isEmpty() || InstallPathRule::sameFolder(earlier.text(), folder))
        return WindowsPath();
    return earlier;
}

InstallManifest EarlierInstallation::recordedIn(const QString &target)
{
    const InstallManifest manifest = InstallManifest::read(target);
    if (manifest.isRecorded())
        return manifest;
    const QString recorded = getOldInstallPath();
    // A folder the entry does not name yields nothing: InstallTransaction moves the listed files
    // aside, and payload names there could be the user's own.
    if (recorded.isEmpty() || !InstallPathRule::sameFolder(recorded, WindowsPath::fromLocal(target).text()))
        return InstallManifest();
    return DeleteDirectoryThread::recordedItems(target);
}
