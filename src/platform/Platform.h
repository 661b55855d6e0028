#pragma once

#include "platform/WindowsPath.h"

#include <QList>
#include <QString>
#include <QStringList>

class QFileInfo;
class QProcess;

// The only place that knows which operating system the installer runs on.
//
// On Windows every function is a thin wrapper over the Qt call the installer
// needs. Everywhere else a Windows computer is emulated inside one folder, the
// system root: drive C: is <root>/c, the registry is <root>/registry.ini (see
// RegistryKey), and the Windows environment variables point into the root.
//
// Paths travel as WindowsPath (WindowsPath.h) and reach the disk through its
// local(). Programs are started with QProcess from a program and an argument
// list, never through a shell (setUpProgram).
namespace Platform {

// True on the emulated computer, false on Windows: the one question of which
// computer this is, for the few tests that cannot ask otherwise.
bool isEmulated();

// The folder that stands in for the whole Windows computer; empty on Windows.
// It is TAVIO_SYSTEM_ROOT when set, else $XDG_DATA_HOME/TavioInstall/system,
// and the usual Windows folders are laid out in it on first use.
QString systemRoot();

// Called first thing in main(): fills the environment variables of a Windows
// session that the installer reads (APPDATA, CommonProgramFiles) or that the
// shell's folders are written with (USERPROFILE, ProgramData), and HOMEDRIVE
// and HOMEPATH, with the emulated computer's values where they are unset.
// Nothing on Windows.
void prepareEnvironment();

// The signed-in user's desktop folder where the shell keeps it, which may be
// far from the profile: a cloud-synced, moved or roaming desktop. On Windows
// the known folder FOLDERID_Desktop. On the emulated computer, as Windows
// reads it, the "Desktop" value of HKEY_CURRENT_USER's "User Shell Folders"
// key with its environment variables expanded, "%USERPROFILE%\Desktop"
// when there is none. The folder need not exist; empty when the shell
// cannot tell.
WindowsPath desktopFolder();

// The Start menu's programs folder of all users: FOLDERID_CommonPrograms, or
// the "Common Programs" value of HKEY_LOCAL_MACHINE's "User Shell Folders"
// key, "%ProgramData%\Microsoft\Windows\Start Menu\Programs" when there
// is none. As desktopFolder() otherwise.
WindowsPath commonProgramsFolder();

// Writes a shell link (.lnk) at linkPath pointing at targetPath, with the
// target's folder as working folder. An existing file is overwritten. False
// when the link cannot be written (folder missing or not writable).
bool createShortcut(const WindowsPath &linkPath, const WindowsPath &targetPath);

// Sets process up to run program (a path, or a bare name such as "regsvr32"
// that the system looks up, see programFile()) with arguments, in workingFolder unless it is
// empty, and with no pipes to the installer: nobody reads the program's
// output, a full pipe would stall it, and a program that outlives the
// installer would lose them.
void setUpProgram(QProcess &process, const WindowsPath &program, const QStringList &arguments,
                  const WindowsPath &workingFolder = WindowsPath());

// The file that starting program runs. A path is its local() path. A bare
// name ("regsvr32", "cmd") is one of Windows' own programs: on Windows it
// stays bare, for the system to find in its own folders first. On the
// emulated computer it is the program in <root>/c/Windows/System32, the name
// as given when it has an extension, else with the first of ".com", ".exe",
// ".bat" and ".cmd" that is there (".com" when none is, which fails to
// start), never a program found on this machine's PATH.
QString programFile(const WindowsPath &program);

// Starts process, set up with setUpProgram(), with the signed-in user's
// ordinary rights rather than the installer's: the installer runs elevated,
// and a program it starts itself would run elevated too, unlike the same
// program started from the desktop or the Start menu, from a folder the
// user may have changed.
//
// On Windows the program is created as a child of the desktop shell's
// process (the one behind the shell's window), whose token and rights it
// takes on; it gets no standard handles then (FromShell). Where there is no
// desktop shell to start it from, its process cannot be opened or the start
// from it fails, the program is started directly, as the installer's own
// child, only when this process's rights are the user's own anyway: it is
// not elevated, or it runs under Wine, where every program of the user runs
// as that user (Directly); an elevated installer then starts nothing
// (NotStarted). The emulated computer, which has neither a shell nor
// elevation, always starts it directly. Only the last attempt reports its
// errors through the process's signals.
enum class ProgramStart { FromShell, Directly, NotStarted };
ProgramStart startAsShellChild(QProcess &process);

// True for a symbolic link, a junction or a mount point: an entry that leads
// off to another place. The installer runs with administrator rights in
// folders that an ordinary user can plant such entries in, so it never
// enters, reads or writes through one below the folder it works in.
bool isLinkOrMountPoint(const QFileInfo &entry);

// The first entry on the way from folder down to path (both local paths,
// path inside folder, path itself included) that is a link or mount point;
// empty when there is none. Entries that do not exist yet end the search.
QString linkBelow(const QString &folder, const QString &path);

// How many names the file has (hard links); 1 for an ordinary file, 0 when
// it cannot be told.
int hardLinkCount(const QString &localPath);

// Waits up to finishWait ms for a started program to end. One still running
// then is left to finish on its own: the process object is handed to the
// application's thread, deleted there once the program has ended, and never
// kills it (destroying a QProcess would). False when it was left running.
bool waitOrLeaveRunning(QProcess *process, int finishWait);

// Releases a leftover of the running-product probe that no live process holds
// any more, so that it is not taken for a running product; a segment that a
// live process holds stays. Call before QSharedMemory::create() on the key.
void releaseStaleSharedMemory(const QString &key);

// Makes fonts just copied into the system fonts folder and recorded in the
// registry usable in the running session too (Windows itself loads recorded
// fonts only at the next sign-in), and tells running programs once. Nothing
// happens on an emulated computer.
void announceFonts(const QList<WindowsPath> &fonts);

// Asks the system to read the pages of a mapped file's range (the payload in
// the program's own image) from the disk in the background, all at once, so
// that the threads which touch them later, each in its own order, find them
// in memory instead of each waiting for a small read of its own. Only
// advice: nothing fails. On Windows PrefetchVirtualMemory (Windows 8 and
// later; nothing on Windows 7), elsewhere madvise(MADV_WILLNEED).
void prefetch(const void *data, qint64 size);

} // namespace Platform
