#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Files and folders of the Windows computer the tests run on.
// Paths are in Windows form ("D:\Apps\CorvaneLite\bin") unless said otherwise.
namespace TestTree {

// How long a test waits at most for what another program does, or for the
// many steps of a 1 ms timer. Under Wine on a busy machine a program takes
// seconds to start, and such a timer ticks only every few tens of ms.
constexpr int BusyMachineWait = 30000;

// A fresh computer for one test, while it lives. On the emulated computer: a
// new, empty system root in a temporary folder, for this process and the
// programs it starts; the previous one comes back afterwards. On a real
// Windows computer (Wine's in the Windows lane): the same computer with every
// trace the tests and the installer leave removed from it, its drive D:
// emptied; done only where TAVIO_DISPOSABLE_COMPUTER says the computer is
// there for the tests, and fatal elsewhere.
class FreshComputer
{
public:
    FreshComputer();
    ~FreshComputer();

    bool isValid() const { return m_folder.isValid(); }
    // The temporary folder: the system root on the emulated computer.
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previousRoot;
};

std::unique_ptr<FreshComputer> newSystemRoot();

// The embedded test payload's stand-in for one of its programs
// ("vc_redist.x86.exe" or "bin/32bit/CorvaneLite32.exe"), which records its
// runs in $TAVIO_STANDIN_LOG.
QByteArray standInProgram(const QString &entry);

// The runs that the stand-ins recorded in logFile, one line each; none when
// the file is missing.
QStringList standInRuns(const QString &logFile);

// Whether a stand-in's record is a quiet run of the runtime installer from a
// copy of the payload's outside the drive D: where installations go: the
// elevated installer never runs the file in an installation folder, which
// its user may swap. The program file of the run in runtimeInstaller.
bool ranRuntimeInstallerCopy(const QString &record, QString *runtimeInstaller = nullptr);

// One of Windows' own programs on the emulated computer of the moment: the
// script, executable, as <name>.exe in its System32 folder, where programs
// started by bare name ("regsvr32") are found. False when it cannot be
// written. Only for the emulated computer: a real one keeps its own.
bool putSystemProgram(const QString &name, const QByteArray &script);

QString host(const QString &windowsPath);
bool exists(const QString &windowsPath); // links count, even dangling ones

// Creates the file and its folders.
void writeFile(const QString &windowsPath, const QByteArray &content = "x");
void writeReadOnlyFile(const QString &windowsPath, const QByteArray &content = "x");
QByteArray readFile(const QString &windowsPath);

// A symbolic link at linkPath pointing at target; creates linkPath's folder.
void makeLink(const QString &target, const QString &linkPath);

// Every entry below a folder, hidden ones included, without entering links:
// relative path -> kind, size and permissions.
QMap<QString, QString> snapshot(const QString &windowsPath);

} // namespace TestTree
