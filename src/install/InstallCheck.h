#pragma once

#include "install/InstallOutcome.h"

#include <QString>

class WindowsPath;

// What can be known of a run before anything is removed or written: that the
// installation folder can be made and written, that the payload's directory
// can be read and the folder's volume has room for what it unpacks to, all
// of it staged beside the folder, with a margin, and that the registry takes the
// product's entries. A run that cannot
// succeed never starts, so an earlier installation is never removed for it.
class InstallCheck
{
public:
    // Installed when the run may go ahead; else the cause, with the path and
    // the system's reason in detail.
    static InstallOutcome check(const WindowsPath &folder, const QString &archive, QString *detail);

    // Room to spare beyond the payload: the last clusters of every file, the
    // runtime installer's copy, the log.
    static constexpr qint64 SpaceMargin = 32 * 1024 * 1024;

    // The folder, or its nearest existing ancestor, takes a new file.
    static InstallOutcome checkFolder(const QString &localFolder, QString *detail);

private:
    // The payload's directory can be read, and the folder's volume has room.
    static InstallOutcome checkPayload(const QString &localFolder, const QString &archive, QString *detail);
    static InstallOutcome checkRegistry(QString *detail);
};
