#pragma once

#include "install/InstallOutcome.h"

// The exit codes of an unattended installation (TavioInstall /S) and of the
// uninstaller, one for each outcome; the README lists them for
// administrators. The same cause has the same code in both programs.
enum class ExitCode {
    Success = 0,
    CommandLineNotUnderstood = 1,
    ProductRunning = 2,
    WrongPath = 3,
    NoSpace = 4,
    InUse = 5,              // files of the product are held open
    NoAccess = 6,
    DamagedPayload = 7,
    RegistrationFailed = 8, // the installer cannot record the product
    FolderNotCreatable = 9,
    NotInstalled = 10,      // uninstaller: no installation is recorded
    Cancelled = 11,         // uninstaller: the user kept the product
    NoOutcome = 12,         // uninstaller: its copy ended without telling how the removal went
};

inline int exitCode(InstallOutcome outcome)
{
    switch (outcome) {
    case InstallOutcome::Installed:
        return int(ExitCode::Success);
    case InstallOutcome::ProductRunning:
        return int(ExitCode::ProductRunning);
    case InstallOutcome::WrongPath:
        return int(ExitCode::WrongPath);
    case InstallOutcome::InUse:
        return int(ExitCode::InUse);
    case InstallOutcome::NoSpace:
        return int(ExitCode::NoSpace);
    case InstallOutcome::NoAccess:
        return int(ExitCode::NoAccess);
    case InstallOutcome::DamagedPayload:
        return int(ExitCode::DamagedPayload);
    case InstallOutcome::FolderNotCreatable:
        return int(ExitCode::FolderNotCreatable);
    case InstallOutcome::RegistrationFailed:
        return int(ExitCode::RegistrationFailed);
    }
    return int(ExitCode::NoOutcome);
}
