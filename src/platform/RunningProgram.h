#pragma once

#include <QString>

// What the installer and the uninstaller need of the program that runs them:
// its command line as it was typed, a console for its usage text, and the
// removal of files that a running program holds.
namespace Platform {

// The arguments as one text, as they were given. On Windows the program's
// own command line after its name, unsplit, so that a folder with spaces
// reaches the program whole without quotes; elsewhere the arguments joined
// with single spaces.
QString argumentText(int argc, char *argv[]);

// Lets standard output reach the console of the program that started this
// one. A Windows GUI program has no console of its own; where its output is
// not redirected, it attaches to its parent's console, if there is one.
// Nothing elsewhere.
void attachParentConsole();

// Makes a new folder, named prefix and a few random characters, that only
// administrators and the system can change, for a program that is to run
// with administrator rights from there. A folder of the user's temporary
// folder would not do: any program of the user could swap the file, or put
// a library beside it, before it starts elevated. On Windows it lies in the
// system's own temporary folder, with an access list of its own; elsewhere
// in the temporary folder, readable and writable by its owner only. Empty
// when it cannot be made.
QString makePrivateFolder(const QString &prefix);

// Removes a file, or an empty folder, now where the system allows it. Windows
// does not let a running program's file, nor the folder holding it, be
// removed; it is then marked for removal at the next restart (MoveFileEx
// with MOVEFILE_DELAY_UNTIL_REBOOT, which takes administrator rights). True
// when it is gone or marked.
bool removeNowOrAtRestart(const QString &localPath);

} // namespace Platform
