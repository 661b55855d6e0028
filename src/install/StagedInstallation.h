#pragma once

#include "install/InstallOutcome.h"

#include <QString>

class InstallManifest;
namespace Tavio {
struct ExtractionResult;
}

// A new installation written into a staging folder beside its target, on
// the target's volume, so that it can be renamed into place once it is
// complete. Its manifest is the one the installation will have in the
// target; until then it also tells what to delete when the staging is given
// up. Paths are local.
class StagedInstallation
{
public:
    StagedInstallation(const QString &staging, const QString &target);

    // Extracts the archive into the staging folder, each item noted in its
    // journal first. False when the journal cannot be written (nothing was
    // extracted); else the extraction's own result.
    bool extract(const QString &archive, Tavio::ExtractionResult *result);

    // Replaces the journal with the installation's manifest for the target:
    // every staged file; the staged folders, but those the target has of
    // somebody else's already; and what the earlier installation in the
    // target recorded (earlier), with the levels of the target's path that
    // either made.
    bool writeManifest(const InstallManifest &earlier, int createdLevels);

    // Installed when every staged item can be renamed into the target once
    // the earlier installation's files are aside; else why not, with the
    // target's entry in the way in detail.
    InstallOutcome checkTarget(const InstallManifest &earlier, QString *detail) const;

    // Deletes what the staging recorded, the folders it leaves empty and the
    // staging folder itself, when nothing else is left in it.
    void remove() const;

private:
    QString m_staging;
    QString m_target;
};
