#include "install/InstallCheck.h"

#include "globalinclude.h"
#include "install/InstallFolder.h"
#include "payload/PayloadListing.h"
#include "platform/RegistryKey.h"
#include "platform/WindowsPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>


InstallOutcome InstallCheck::check(const WindowsPath &folder, const QString &archive, QString *detail)
{
    const QString localFolder = folder.local();
    InstallOutcome outcome = checkFolder(localFolder, detail);
    if (outcome == InstallOutcome::Installed)
        outcome = checkPayload(localFolder, archive, detail);
    if (outcome == InstallOutcome::Installed)
        outcome = checkRegistry(detail);
    return outcome;
}

// A file standing where a folder of the path should be cannot be made into
// a folder; a folder that takes no new file, or a read-only medium, cannot be
// written. Tried with a file that is gone again at once.
InstallOutcome InstallCheck::checkFolder(const QString &localFolder, QString *detail)
{
    const QString existing = InstallFolder::nearestExisting(localFolder);
    const bool folderExists = existing == QDir::cleanPath(localFolder);
    if (!QFileInfo(existing).isDir()) {
        *detail = QStringLiteral("%1: not a folder").arg(WindowsPath::fromLocal(existing).native());
        return InstallOutcome::FolderNotCreatable;
    }
    QTemporaryFile probe(QDir(existing).filePath(QStringLiteral("tavio-check-XXXXXX")));
    if (probe.open())
        return InstallOutcome::Installed;
    *detail = QStringLiteral("%1: %2").arg(WindowsPath::fromLocal(existing).native(), probe.errorString());
    const bool readOnlyMedium = QStorageInfo(existing).isReadOnly();
    return folderExists || readOnlyMedium ? InstallOutcome::NoAccess : InstallOutcome::FolderNotCreatable;
}

InstallOutcome InstallCheck::checkPayload(const QString &localFolder, const QString &archive, QString *detail)
{
    const PayloadListing payload(archive);
    if (!payload.isValid()) {
        *detail = QStringLiteral("%1: the archive's directory cannot be read").arg(archive);
        return InstallOutcome::DamagedPayload;
    }
    // The whole payload is written beside the folder first; the earlier
    // installation's files only move on the same volume, which costs nothing.
    qint64 needed = SpaceMargin;
    for (const PayloadListing::Entry &entry : payload.entries())
        needed += entry.unpackedSize;
    const QStorageInfo volume(InstallFolder::nearestExisting(localFolder));
    if (!volume.isValid() || volume.bytesAvailable() >= needed)
        return InstallOutcome::Installed;
    *detail = QStringLiteral("%1: %2 bytes free, %3 needed")
                  .arg(WindowsPath::fromLocal(localFolder).native())
                  .arg(volume.bytesAvailable())
                  .arg(needed);
    return InstallOutcome::NoSpace;
}

InstallOutcome InstallCheck::checkRegistry(QString *detail)
{
    for (const QString &key : { Product::UninstallKey, Product::ProtocolKey }) {
        const RegistryKey entry(key);
        if (!entry.canWrite()) {
            *detail = QStringLiteral("%1: %2").arg(key, entry.errorText());
            return InstallOutcome::RegistrationFailed;
        }
    }
    return InstallOutcome::Installed;
}
