#pragma once

#include "platform/OpenFolder.h"

#include <QString>

class WindowsPath;

// Guards that every removal of the installer goes through. The installer runs
// with administrator rights and cleans folders that an ordinary user can plant
// links in, so nothing here follows a symbolic link or a junction, and a drive
// root is never taken for a folder to clean.
//
// Apart from isRoot, which judges a recorded path, everything here works on
// this machine's paths (WindowsPath::local()), and acts on the folder opened
// from its drive without following links (OpenFolder), never on the path.
namespace SafeRemove {

// True for a drive or file-system root: "C:", "C:\", "d:/", "\", "/",
// "\\server\share", also with redundant separators, "." or "..".
bool isRoot(const WindowsPath &path);

// The folder, opened from its drive without following a link, junction or
// mount point on the way; one that stands in the way is logged.
OpenFolder open(const QString &localFolder);

// Removes one file, or a link or junction itself: what it points to stays
// as it is. A read-only file loses the attribute first (Windows deletes no
// read-only file), unless it has another name. A folder is left.
bool removeFile(const QString &localPath);
// The same for an entry of an open folder.
bool removeFile(const OpenFolder &folder, const QString &name);

// Removes a folder that is empty, or a link or junction itself.
bool removeEmptyFolder(const QString &localPath);

} // namespace SafeRemove
