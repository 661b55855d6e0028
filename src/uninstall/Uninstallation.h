#pragma once

#include "app/ExitCode.h"
#include "manifest/InstallManifest.h"

#include <QString>

// Removes the installation that the uninstall entry records: with the same
// remover that takes away an earlier installation before a new one (by the
// installation's manifest, its shortcuts and uninstall entry, the per-user
// data folder), then the URL protocol, the per-user copy of the runtime
// installer and the product's web data. The fonts stay, as other programs
// may use them; so does whatever the user put into the installation's
// folders.
class Uninstallation
{
public:
    // leftToCaller: a local file of the installation that the caller deletes
    // later (the uninstaller's own, still running); its presence is no
    // failure.
    explicit Uninstallation(const QString &leftToCaller = QString());

    // NotInstalled when no installation is recorded (nothing is touched),
    // InUse when a recorded file stayed, NoAccess when a registry entry
    // stayed, else Success.
    ExitCode run();

    // The installation folder as this machine's file calls take it, and its
    // manifest as it was before the removal; known once run() has begun.
    QString localFolder() const { return m_localFolder; }
    const InstallManifest &manifest() const { return m_manifest; }

private:
    static bool removeProtocol();
    static void removeRuntimeInstallerCopy();
    bool recordedFileStayed() const;

    QString m_leftToCaller;
    QString m_localFolder;
    InstallManifest m_manifest;
};
