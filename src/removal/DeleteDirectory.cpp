#include "removal/DeleteDirectory.h"

#include "log/Log.h"
#include "platform/WindowsPath.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The recursion works on this machine's paths: the caller's folder is mapped
// once, and names found on disk are never mapped again.
bool DeleteDirectory(const QFileInfo &folderInfo, bool logEachFile)
{
    if (SafeRemove::isLink(folderInfo))
        return SafeRemove::removeLink(folderInfo.filePath());
    if (!SafeRemove::isRealFolder(folderInfo))
        return true;

    const QString folder = folderInfo.absoluteFilePath();
    QDir dir(folder);
    // Hidden and system entries are not listed, so they and their folders stay.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (SafeRemove::isRealFolder(entry)) {
            DeleteDirectory(entry, logEachFile);
            continue;
        }
        const bool removed = SafeRemove::removeFile(entry.absoluteFilePath());
        if (logEachFile)
            WRITE_LOG("%s , ret = %d", entry.fileName().toUtf8().constData(), removed ? 1 : 0);
    }

    // rmpath would go on to remove every parent left empty; a marker beside
    // the folder keeps its parent. A file already there under the marker's
    // name does the same job and is never touched. Without a marker (the
    // parent refused it) only the folder itself may go.
    const QString marker = folder + QStringLiteral("_tmp");
    QFile markerFile(marker);
    const bool markerMade = markerFile.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    markerFile.close();

    const bool removed = markerMade ? QDir().rmpath(folder) : QDir().rmdir(folder);

    if (markerMade)
        QFile::remove(marker);
    return removed;
}

bool DeleteDirectory(const WindowsPath &folder, bool logEachFile)
{
    if (folder.isEmpty() || SafeRemove::isRoot(folder))
        return false;
    // Without the separator a trailing one leaves, a link is seen as a link.
    return DeleteDirectory(QFileInfo(QDir::cleanPath(folder.local())), logEachFile);
}
