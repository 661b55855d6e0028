#pragma once

#include "platform/WindowsPath.h"

#include <QString>

// Where an installation run stands, kept where only administrators can
// write (Platform::administratorsFolder), never beside the installation: it
// tells the next start of the installer or the uninstaller what to finish or
// undo, and what to delete for that. Each change is on the disk before the
// step it announces begins.
class TransactionRecord
{
public:
    enum class Phase {
        None,     // no run is under way
        Staging,  // the new installation is being written beside the target; undone on a restart
        Aside,    // the earlier installation's files are being moved aside; from here on finished
        Merge,    // the staged files are being renamed into place
        Register, // the uninstall entry, the URL protocol and the shortcuts are being switched
        CleanUp,  // what was moved aside, and an earlier installation elsewhere, are being removed
    };

    Phase phase = Phase::None;
    WindowsPath target;
    WindowsPath staging;
    WindowsPath aside;
    WindowsPath earlierElsewhere; // an earlier installation in another folder, removed at the end
    int createdLevels = 0;        // of the target's path, made for this run

    // The record there is; Phase::None when there is none or it cannot be read.
    static TransactionRecord read();
    // Replaces the record durably. False (logged) when it cannot be kept.
    bool write() const;
    static void remove();

    // Whether there is a place to keep the record at all; makes it.
    static bool canBeKept();

    // The administrators' folder the record lies in (RunLock's too).
    static const QString Folder;

private:
    static QString filePath(bool makeFolder);
};
