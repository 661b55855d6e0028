#pragma once

#include "manifest/InstallManifest.h"
#include "platform/WindowsPath.h"

#include <QString>

// The installation there is before a new one: the folder the uninstall
// entry names, as far as that folder holds a record of it.
class EarlierInstallation
{
public:
    // The folder of the recorded installation, when its folder has its
    // manifest (or journal), or, for an installation from before there were
    // manifests, its program; empty otherwise.
    static WindowsPath folder();

    // That installation, when it is in another folder than folder (either
    // separator, any case); empty otherwise.
    static WindowsPath elsewhereThan(const QString &folder);

    // What the installation in the local folder target recorded, which a new
    // installation there replaces: its manifest; for an installation from
    // before there were manifests that the uninstall entry names, the
    // payload's entries; nothing when there was none.
    static InstallManifest recordedIn(const QString &target);
};
