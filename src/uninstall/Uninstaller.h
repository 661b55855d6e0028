#pragma once

#include "app/ExitCode.h"

#include <QString>

// The uninstaller, Product::Uninstaller in the installation folder: the
// program that Windows' list of programs and the Start-menu shortcut start.
//
// Without arguments it asks in a notice whether to remove the product, then
// removes it; with /S it removes it without any window. Either way it refuses
// while the product runs, and the exit code tells the outcome (ExitCode).
// Started from the installation folder, it hands the removal to a copy of
// itself (SelfRemoval).
class Uninstaller
{
public:
    // The process entry.
    static int main(int argc, char *argv[]);

    // The two ways of running, for the program in ownFile (a local path).
    static ExitCode runWithWindows(const QString &ownFile);
    static ExitCode runSilently(const QString &ownFile);

    // What /? prints.
    static const char Usage[];

private:
    static bool settlePendingRun();
    static ExitCode remove(const QString &ownFile);
    static bool productRuns();
    static void showFailure(ExitCode outcome);
};
