#include "install/FailureCause.h"

#include "extract/ExtractionResult.h"
#include "install/InstallFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

InstallOutcome FailureCause::of(const Tavio::ExtractionResult &result)
{
    using Failure = Tavio::ExtractionResult::Failure;
    switch (result.failure) {
    case Failure::None:
        return InstallOutcome::Installed;
    case Failure::Archive:
    case Failure::UnsafeEntry:
        return InstallOutcome::DamagedPayload;
    case Failure::LinkInTheWay:
        // Someone put a link where the installation writes; nothing of
        // theirs is written through it.
        return InstallOutcome::NoAccess;
    case Failure::CreateFolder:
        // A file of the user's where the installation has a folder.
        if (QFileInfo(QDir::cleanPath(result.failedPath)).isFile())
            return InstallOutcome::FolderNotCreatable;
        break;
    case Failure::WriteFile:
        if (result.fileError == QFileDevice::ResourceError)
            return InstallOutcome::NoSpace;
        break;
    default:
        break;
    }
    return ofFileCall(result.failedPath);
}

// A full or read-only volume, or a folder that takes no new file, says why;
// otherwise the file is held by a running program, as the product's files
// are while it runs.
InstallOutcome FailureCause::ofFileCall(const QString &localPath)
{
    QString folder = InstallFolder::nearestExisting(QFileInfo(QDir::cleanPath(localPath)).path());
    if (!QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReadOnly())
        return InstallOutcome::NoAccess;
    if (volume.isValid() && volume.bytesAvailable() == 0)
        return InstallOutcome::NoSpace;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("tavio-check-XXXXXX")));
    if (!probe.open())
        return InstallOutcome::NoAccess;
    return InstallOutcome::InUse;
}
