#pragma once

class QString;
class WindowsPath;

// Removes a folder with everything in it that can be removed. True when the
// folder is gone or was never there; false for an empty path, for a drive or
// file-system root, when a link or junction stands on its way, and when
// something kept the folder (hidden, system or locked entries). With
// logEachFile every removed file gets a log line.
//
// Links and junctions are removed as themselves and never entered: a folder
// that is itself a link loses only the link. The folder's parent always stays,
// even when the folder was its only entry.
bool DeleteDirectory(const WindowsPath &folder, bool logEachFile = false);

// A bare string would pass for either; say which kind of path it is.
bool DeleteDirectory(const QString &, bool = false) = delete;
