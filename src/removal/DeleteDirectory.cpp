#include "removal/DeleteDirectory.h"

#include "log/Log.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

// Removes a symbolic link or junction itself, never what it points to. A link
// to a file goes with QFile::remove; a junction or folder link on Windows
// only goes with rmdir, which does not follow it either.
bool removeLink(const QString &path)
{
    return QFile::remove(path) || QDir().rmdir(path);
}

} // namespace

bool DeleteDirectory(const QString &path, bool logEachFile)
{
    if (path.isEmpty())
        return false;

    const QFileInfo folderInfo(Platform::hostPath(path));
    // A folder that is itself a link: only the link goes, whatever it names.
    if (isLink(folderInfo))
        return removeLink(folderInfo.absoluteFilePath());
    if (!folderInfo.exists())
        return true;

    const QString folder = folderInfo.absoluteFilePath();
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (isLink(entry)) {
            removeLink(entry.absoluteFilePath());
        } else if (entry.isDir()) {
            DeleteDirectory(entry.absoluteFilePath(), logEachFile);
        } else {
            // Owner-write clears the read-only attribute on Windows.
            QFile::setPermissions(entry.absoluteFilePath(), QFileDevice::WriteOwner);
            const bool removed = dir.remove(entry.fileName());
            if (logEachFile)
                WRITE_LOG("%s , ret = %d", entry.fileName().toUtf8().constData(), removed ? 1 : 0);
        }
    }

    // rmpath would go on to remove every parent left empty; a marker beside
    // the folder keeps its parent. A file already there under the marker's
    // name does the same job and is never touched.
    const QString marker = folder + QStringLiteral("_tmp");
    QFile markerFile(marker);
    const bool markerMade = markerFile.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    markerFile.close();

    const bool removed = QDir().rmpath(folder);

    if (markerMade)
        QFile::remove(marker);
    return removed;
}
