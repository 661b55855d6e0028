#pragma once

#include <QMetaType>

// How an installation ends, or why it cannot start. Each cause of failure
// has its own notice, log line and, for unattended runs, exit code.
enum class InstallOutcome {
    Installed,
    ProductRunning,     // the product runs; nothing may be replaced
    WrongPath,          // the folder is refused by the path rule
    InUse,              // a file of the product is held open by a program
    NoSpace,            // the folder's volume has not enough room
    NoAccess,           // the folder cannot be written, or lies on a read-only medium
    DamagedPayload,     // the embedded archive is damaged
    FolderNotCreatable, // the installation folder cannot be made
    RegistrationFailed, // the uninstall entry or the URL protocol cannot be written
};

Q_DECLARE_METATYPE(InstallOutcome)
