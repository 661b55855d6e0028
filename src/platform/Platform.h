#pragma once

#include <QString>

// The only place that knows which operating system the installer runs on.
//
// On Windows every function is a thin wrapper over the Qt call the installer
// needs. Everywhere else a Windows computer is emulated inside one folder, the
// system root: drive C: is <root>/c, the registry is <root>/registry.ini (see
// RegistryKey), and the Windows environment variables point into the root.
//
// Programs are started with QProcess from a program and an argument list,
// never through a shell. Their paths and working folders go through
// hostPath(); a bare name such as "regsvr32" stays bare and is found on PATH.
namespace Platform {

// Maps a Windows-form path ("C:\Program Files (x86)\CorvaneLite/bin") to the
// path this machine's file system understands. Identity on Windows.
// Elsewhere backslashes become "/", a drive "X:" (either case, followed by a
// separator or by nothing) becomes <root>/x, and "." and ".." inside a drive
// path are resolved without climbing above the drive, as Windows does. A
// path starting with a separator stays absolute on the host and a relative
// path stays relative. Every file operation on a path that came from the
// user, the registry, the environment or a constant goes through here.
QString hostPath(const QString &path);

// The reverse of hostPath() for what this machine hands back, such as the
// folder a file dialog returns: <root>/x/... becomes X:/... ("/" separators,
// as Qt's dialogs give them on Windows), <root>/x alone the drive's top
// folder X:/. Anything outside the drives is returned unchanged. Identity on
// Windows.
QString windowsPath(const QString &path);

// The folder that stands in for the whole Windows computer; empty on Windows.
// It is TAVIO_SYSTEM_ROOT when set, else $XDG_DATA_HOME/TavioInstall/system,
// and the usual Windows folders are laid out in it on first use.
QString systemRoot();

// Called first thing in main(): fills the Windows environment variables the
// installer reads (APPDATA, CommonProgramFiles, HOMEDRIVE, HOMEPATH) with the
// emulated computer's values where they are unset. Nothing on Windows.
void prepareEnvironment();

// Writes a shell link (.lnk) at linkPath pointing at targetPath, with the
// target's folder as working folder. Both paths in Windows form, either
// separator. An existing file is overwritten. False when the link cannot be
// written (folder missing or not writable).
bool createShortcut(const QString &linkPath, const QString &targetPath);

// Releases a leftover of the running-product probe that no live process holds
// any more, so that it is not taken for a running product; a segment that a
// live process holds stays. Call before QSharedMemory::create() on the key.
void releaseStaleSharedMemory(const QString &key);

// Makes a font just copied into the system fonts folder and recorded in the
// registry usable in the running session too; Windows itself loads recorded
// fonts only at the next sign-in. fontPath in Windows form. Nothing happens
// on an emulated computer.
void announceFont(const QString &fontPath);

} // namespace Platform
