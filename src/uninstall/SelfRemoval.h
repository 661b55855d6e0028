#pragma once

#include "app/ExitCode.h"

#include <QString>

class OpenFolder;
class ProcessWatch;
class Uninstallation;

// The uninstaller's own file is part of the installation it removes, and
// Windows does not let a running program's file be deleted. So, the usual
// way, the uninstaller (the original) copies itself into a new folder of the
// temporary folder and starts the copy with /S /AFTER=<its process id>:
//
// 1. The copy removes everything but the original's file and writes the
//    outcome, as an exit code, into a file beside itself.
// 2. The original, waiting for that file (or for the copy to end without
//    one), takes the outcome as its own exit code and ends.
// 3. The copy waits for the original to end, deletes the original's file and
//    the installation folders left empty, and then its own file and folder:
//    at once where the system allows it, else at the next restart (Windows,
//    see Platform::removeNowOrAtRestart).
//
// So whoever started the uninstaller learns the outcome from its exit code,
// and only the original's file and the emptied folders are deleted after it.
class SelfRemoval
{
public:
    // Whether the program running from ownFile (a local path) is the
    // uninstaller of the installation in folder, and must hand over.
    static bool isNeeded(const QString &ownFile, const QString &folder);

    // The original's side (1, 2): the copy's outcome. NoOutcome when the copy
    // ended without one, or could not be made or started (logged).
    static ExitCode handOver(const QString &ownFile);

    // The copy's side (1 and 3), for the original process watched by
    // original, whose file is originalFile: runs the removal and returns its
    // outcome once everything is done.
    static ExitCode finish(ProcessWatch &original, const QString &originalFile);

    // The file, beside the copy, that carries the outcome.
    static const QString OutcomeFileName;

private:
    static ExitCode readOutcome(const QString &outcomeFile, qint64 copyProcess);
    static void writeOutcome(ExitCode outcome);
    static void removeOriginal(const QString &originalFile, const Uninstallation &removal);
    static bool removeEndedProgram(const OpenFolder &folder, const QString &name);
    static void removeOwnFiles();
};
