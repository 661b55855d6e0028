#pragma once

#include <QString>

// The only place that knows which operating system the installer runs on.
//
// On Windows every function is a thin wrapper over the Qt or Win32 call the
// installer needs. Everywhere else a Windows computer is emulated inside one
// folder, the system root: drive C: is <root>/c, the registry is a file in
// the root, and the Windows environment variables point into it.
namespace Platform {

// Maps a Windows-form path ("C:\Program Files (x86)\CorvaneLite/bin") to the
// path this machine's file system understands. Identity on Windows. Every
// file operation on a path that came from the user, the registry, the
// environment or a constant goes through here.
QString hostPath(const QString &path);

// The folder that stands in for the whole Windows computer; empty on Windows.
QString systemRoot();

// Called first thing in main(): fills the Windows environment variables the
// installer reads (APPDATA, CommonProgramFiles, HOMEDRIVE, HOMEPATH) with the
// emulated computer's values where they are unset. Nothing on Windows.
void prepareEnvironment();

// Writes a shell link at linkPath pointing at targetPath, with the target's
// folder as working folder. Both paths in Windows form. An existing file is
// overwritten. False when the link cannot be written.
bool createShortcut(const QString &linkPath, const QString &targetPath);

// Releases a leftover of the running-product probe that no live process holds
// any more, so that it is not taken for a running product. Call before
// QSharedMemory::create() on the probe key.
void releaseStaleSharedMemory(const QString &key);

// Makes a font file just copied into the fonts folder usable by the running
// session (Windows loads registered fonts only at log-on otherwise).
void announceFont(const QString &fontPath);

} // namespace Platform
