#pragma once

#include "install/InstallOutcome.h"
#include "install/TransactionRecord.h"

#include <QString>

class CommitFiles;

// One installation, all or nothing. The new installation is first written
// and checked in a staging folder beside the target; the earlier one stays
// whole and registered meanwhile, and a failure removes the staging and
// leaves it so. Then the commit: the earlier installation's files (those its
// manifest records) are moved aside on the same volume, the staged ones are
// renamed into place, the uninstall entry, the URL protocol and the
// shortcuts are switched, and only then is what was moved aside deleted,
// with an earlier installation in another folder.
//
// The record (TransactionRecord) says durably which step is under way, so
// that recover(), at the next start of the installer or the uninstaller,
// undoes a run cut off before its commit and finishes one cut off after it
// began: there is always exactly one whole, registered installation.
class InstallTransaction
{
public:
    // A run into target (a Windows path), of whose path createdLevels levels
    // were made for it; earlierElsewhere, unless empty, is an installation
    // in another folder that it replaces.
    InstallTransaction(const WindowsPath &target, int createdLevels, const WindowsPath &earlierElsewhere);

    // Writes and checks the new installation beside the target. Installed,
    // or the cause, with everything of the run removed again. written: the
    // archive entries written.
    InstallOutcome stage(const QString &archive, int *written);

    // Puts the staged installation in place of the earlier one and
    // registers it. Installed, or the cause: InUse when an earlier file could
    // not be moved aside (the earlier installation is then whole again and
    // nothing of the run is left, or, when a file cannot even go back, the
    // record stays for the next start to finish; also InUse when a staged
    // file cannot be moved into place, and the record then stays too),
    // RegistrationFailed when the new one cannot
    // be registered (the next start tries again). Once installed, what the
    // earlier installation leaves goes with removeMovedAside() and finish().
    InstallOutcome commit();

    // Deletes the earlier files the commit moved aside. Files and folders
    // only, no programs run: it may run on a thread of its own beside the
    // steps that follow the commit, for the new installation is whole and
    // registered already, and a run ended before it is done is finished by
    // the next start.
    void removeMovedAside();
    // Then removes the earlier installation in another folder, if the run
    // replaces one (which runs regsvr32 on it), and ends the run's record.
    void finish();

    // Removes the levels of the target's path made for this run, as far as
    // they are empty: for a run that stops before its staging.
    void removeMadeLevels();

    // Finishes or undoes the run that the record names, if any. Installed
    // once no run is left under way, else the cause that keeps the record
    // for the next start: InUse also while another program's run holds the
    // RunLock, whose run it is.
    static InstallOutcome recover();
    // The same, for a program that holds the RunLock, for a run whose commit
    // had begun; one still staging is left to the next start.
    static InstallOutcome finishCommitted();

private:
    explicit InstallTransaction(const TransactionRecord &record);
    static InstallOutcome recoverHeld();

    bool makeWorkingFolders();
    bool enter(TransactionRecord::Phase phase);
    InstallOutcome finishFrom(TransactionRecord::Phase phase);
    bool moveAside();
    bool moveBack();
    void undoMoveAside();
    bool moveIn(CommitFiles &files, const QString &relative);
    bool switchRegistration();
    void removeEarlierElsewhere();
    void rollBack();
    InstallOutcome failBeforeCommit(InstallOutcome cause, const QString &what);

    QString target() const;
    QString staging() const;
    QString aside() const;

    TransactionRecord m_record;
};
