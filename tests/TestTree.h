#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// Files and folders of the emulated Windows computer, for the removal tests.
// Paths are in Windows form ("D:\Apps\CorvaneLite\bin") unless said otherwise.
namespace TestTree {

// A fresh computer for one test. On the emulated computer: a new, empty
// system root, which lives as long as the returned folder. On a real Windows
// computer (Wine's in the Windows lane): the same computer with every trace
// the tests and the installer leave removed from it, its drive D: emptied;
// done only where TAVIO_DISPOSABLE_COMPUTER says the computer is there for
// the tests, and fatal elsewhere.
std::unique_ptr<QTemporaryDir> newSystemRoot();

// The embedded test payload's stand-in for one of its programs
// ("vc_redist.x86.exe" or "bin/32bit/CorvaneLite32.exe"), which records its
// runs in $TAVIO_STANDIN_LOG.
QByteArray standInProgram(const QString &entry);

// The runs that the stand-ins recorded in logFile, one line each; none when
// the file is missing.
QStringList standInRuns(const QString &logFile);

// True on a real Windows computer: no system root, no Unix modes, shell links
// instead of symbolic links, programs found the Windows way.
bool isRealComputer();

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
