#pragma once

// The installer's process entry, shared by the installer and by the tests'
// build of it: without arguments the window, with /S an unattended
// installation, with /? the usage (see CommandLine).
class InstallerProgram
{
public:
    static int main(int argc, char *argv[]);

    // What /? prints.
    static const char Usage[];

private:
    static int runWithWindow(int argc, char *argv[]);
};
