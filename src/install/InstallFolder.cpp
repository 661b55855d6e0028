/*
 * Counts a path's missing levels before making them, and on failure looks to the nearest existing
 * ancestor for the reason.
 */
#include "install/InstallFolder.h"

#include "platform/WindowsPath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

bool InstallFolder::create(const WindowsPath &folder, int *createdLevels, QString *errorText)
{
    const QString path = QDir::cleanPath(folder.local());
    // Must precede mkpath, which leaves nothing missing: with D:/a there and D:/a/b/c wanted, b/c
    // has one slash, so two levels.
    const QString existing = nearestExisting(path);
    *createdLevels = existing == path ? 0 : QDir(existing).relativeFilePath(path).count(QLatin1Char('/')) + 1;
    if (QDir().mkpath(path))
        return true;

    // mkpath tells no more than that it failed: what stands in the way does.
    *createdLevels = 0;
    if (!QFileInfo(existing).isDir()) {
        *errorText = QStringLiteral("%1: not a folder").arg(WindowsPath::fromLocal(existing).native());
        return false;
    }
    // Opened only for the system's error text; the file goes with the object.
    QTemporaryFile probe(QDir(existing).filePath(QStringLiteral("tavio-check-XXXXXX")));
    *errorText = QStringLiteral("%1: %2").arg(WindowsPath::fromLocal(existing).native(), probe.open() ? QStringLiteral("cannot make a folder here")
                                                                     : probe.errorString());
    return false;
}

QString InstallFolder::nearestExisting(const QString &localPath)
{
    QString path = QDir::cleanPath(localPath);
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        // A missing drive's root is its own parent: the loop ends there, and the path returned
        // does not exist.
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}
