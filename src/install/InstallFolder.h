#pragma once

#include <QString>

class WindowsPath;

// Makes the installation folder with every missing parent, noting how many
// levels of its path were made, so that a removal later takes away exactly
// those and no folder that was there before (the user's Documents, say).
class InstallFolder
{
public:
    // True when the folder exists afterwards. createdLevels: 0 when it was
    // there already, 1 when only the folder itself was made, and so on.
    // errorText: the path and the system's reason when it cannot be made.
    static bool create(const WindowsPath &folder, int *createdLevels, QString *errorText);

    // The local path itself when it exists, else its nearest ancestor that does.
    static QString nearestExisting(const QString &localPath);
};
