#include "install/FailureCause.h"

#include "extract/ExtractionResult.h"
#include "install/InstallCheck.h"
#include "install/InstallFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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

QString FailureCause::reason(const Tavio::ExtractionResult &result)
{
    if (!result.errorText.isEmpty())
        return result.errorText;
    using Failure = Tavio::ExtractionResult::Failure;
    switch (result.failure) {
    case Failure::None:
        return QString();
    case Failure::Archive:
        return result.entryName.isEmpty() ? QStringLiteral("not a readable archive") : QStringLiteral("damaged data");
    case Failure::UnsafeEntry:
        return QStringLiteral("unsafe name");
    case Failure::LinkInTheWay:
        return QStringLiteral("a link is in the way");
    case Failure::CreateFolder:
        return QStringLiteral("cannot create the folder");
    case Failure::OpenFile:
        return QStringLiteral("cannot open the file");
    case Failure::WriteFile:
        return QStringLiteral("cannot write the file");
    }
    return QString();
}

// A full volume, or a folder that takes no new file (a read-only medium
// among them), says why; otherwise the file is held by a running program, as
// the product's files are while it runs.
InstallOutcome FailureCause::ofFileCall(const QString &localPath)
{
    QString folder = InstallFolder::nearestExisting(QFileInfo(QDir::cleanPath(localPath)).path());
    if (!QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    const QStorageInfo volume(folder);
    if (volume.isValid() && !volume.isReadOnly() && volume.bytesAvailable() == 0)
        return InstallOutcome::NoSpace;
    QString detail;
    if (InstallCheck::checkFolder(folder, &detail) != InstallOutcome::Installed)
        return InstallOutcome::NoAccess;
    return InstallOutcome::InUse;
}
