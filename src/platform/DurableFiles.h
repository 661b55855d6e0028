#pragma once

#include <QString>

// What an installation needs of the file system to be all or nothing beyond
// the file layer (NewFile writes and replaces files in one step): renames on
// the disk before the next step begins, a place for its record that only
// administrators can change, and its working folders out of the user's
// sight.
namespace Platform {

// Writes a folder's entries (a rename in it, say) through to the disk where
// the file system needs telling; nothing on Windows, where NTFS journals
// them.
bool flushFolder(const QString &localFolder);

// Hides a folder or file from the user's ordinary view (the hidden
// attribute); nothing on the emulated computer, whose working folders are
// named with a leading dot instead.
void hideEntry(const QString &localPath);

// The local path of the folder name below the computer's program data
// (%ProgramData%) that only administrators and the system may change: made
// (when make is true) with such an access list on Windows, and taken when it
// is there already only if an administrator or the system owns it and it is
// no link. Empty when there is no such folder to be had.
QString administratorsFolder(const QString &name, bool make);

} // namespace Platform
