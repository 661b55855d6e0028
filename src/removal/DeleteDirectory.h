#pragma once

#include <QString>

// Removes a folder with everything in it that can be removed. True when the
// folder is gone or was never there; false for an empty path or when
// something kept it. With logEachFile every removed file gets a log line.
bool DeleteDirectory(const QString &path, bool logEachFile = false);
