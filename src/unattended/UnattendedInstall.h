#pragma once

#include "install/InstallOutcome.h"

#include <QString>

// An installation without any window (TavioInstall /S): the same checks and
// steps as one through the window, its answers given in advance. The folder
// is the one given, or else the earlier installation's, or else the default
// one; an earlier installation in another folder is removed first, as if the
// user had agreed to it; the installation writes its shortcuts, but the
// product is not started. The log gets the lines of a normal
// run.
class UnattendedInstall
{
public:
    // folder: as given with /D= (either separator); empty for the default.
    explicit UnattendedInstall(const QString &folder);

    InstallOutcome run();

private:
    QString chooseFolder() const;
    static InstallOutcome check(const QString &folder);
    static InstallOutcome install(const QString &folder, bool needUnInstall);

    QString m_folder;
};
