#pragma once

#include <QString>

// What an administrator tells the installer or the uninstaller on its command
// line, in the form known from other Windows installers:
//
//   /S            unattended: no window at all; the exit code tells the outcome
//   /D=<folder>   the installer's folder; last on the line and taken whole,
//                 spaces included, without quotes
//   /?            the usage
//
// Options are read without regard to case and may be quoted as a whole
// ("/D=C:\My Apps"). The uninstaller's copy in the temporary folder is
// started with one more, /AFTER=<process id> (see SelfRemoval).
class CommandLine
{
public:
    enum Option {
        Folder = 0x1, // /D= is understood
        After = 0x2,  // /AFTER= is understood
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Reads the arguments' text (Platform::argumentText); options not among
    // allowed are not understood.
    static CommandLine parse(const QString &text, Options allowed);

    // Nothing given: the program runs with its window, as it always has.
    bool isEmpty() const { return m_empty; }
    // Something was given that the program does not take; what, in problem().
    bool isUnderstood() const { return m_problem.isEmpty(); }
    QString problem() const { return m_problem; }

    bool wantsUsage() const { return m_usage; }
    bool isSilent() const { return m_silent; }
    // The /D= folder as given; empty when none was.
    QString folder() const { return m_folder; }
    // The /AFTER= process id; 0 when none was given.
    qint64 afterProcess() const { return m_afterProcess; }

    // Prints what was not understood, if anything, and the usage text to the
    // console the program was started from. The exit code for that: 0 when
    // the usage was asked for, CommandLineNotUnderstood otherwise.
    int printUsage(const QString &usage) const;

private:
    void take(const QString &option, Options allowed);
    void takeFolder(const QString &value);

    bool m_empty = true;
    bool m_usage = false;
    bool m_silent = false;
    QString m_folder;
    qint64 m_afterProcess = 0;
    QString m_problem;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CommandLine::Options)
