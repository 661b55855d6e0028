#pragma once

#include <QString>

class QFileInfo;
class WindowsPath;

// Guards that every removal of the installer goes through. The installer runs
// with administrator rights and cleans folders that an ordinary user can plant
// links in, so nothing here follows a symbolic link or a junction, and a drive
// root is never taken for a folder to clean.
//
// Apart from isRoot, which judges a recorded path, everything here works on
// this machine's paths (WindowsPath::local()).
namespace SafeRemove {

// True for a drive or file-system root: "C:", "C:\", "d:/", "\", "/",
// "\\server\share", also with redundant separators, "." or "..".
bool isRoot(const WindowsPath &path);

// A symbolic link, junction or mount point: removed as itself, never entered.
bool isLink(const QFileInfo &info);

// A folder to enter: not a link, nor a shell link (.lnk), which on Windows
// reports its target's type.
bool isRealFolder(const QFileInfo &info);

// The link, junction or mount point that stands between folder and path
// (both local, path below folder), which a removal of path would go through;
// empty when there is none. Path itself may be a link: removing it removes
// only the link.
QString linkOnTheWay(const QString &folder, const QString &path);

// Removes a link or junction itself; what it points to stays as it is.
bool removeLink(const QString &localPath);

// Removes one file, clearing its read-only attribute first (Windows refuses
// to delete a read-only file). A link goes as a link; its target keeps its
// contents and its permissions. A folder is left.
bool removeFile(const QString &localPath);

} // namespace SafeRemove
