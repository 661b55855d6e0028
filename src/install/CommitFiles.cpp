#include "install/CommitFiles.h"

#include "log/Log.h"
#include "platform/DurableFiles.h"
#include "platform/Platform.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString pathIn(const QString &root, const QString &relative)
{
    return relative.isEmpty() ? QDir::cleanPath(root) : QDir::cleanPath(root + QLatin1Char('/') + relative);
}

} // namespace

bool CommitFiles::move(const QString &fromRoot, const QString &toRoot, const QString &relative)
{
    if (!isReachable(fromRoot, relative) || !isReachable(toRoot, relative))
        return false;
    return QDir().rename(pathIn(fromRoot, relative), pathIn(toRoot, relative));
}

bool CommitFiles::replace(const QString &fromRoot, const QString &toRoot, const QString &relative)
{
    if (!isReachable(fromRoot, relative) || !isReachable(toRoot, relative))
        return false;
    return Platform::replaceFile(pathIn(fromRoot, relative), pathIn(toRoot, relative));
}

bool CommitFiles::makeFolder(const QString &root, const QString &relative)
{
    const QString path = pathIn(root, relative);
    if (!isReachable(root, relative))
        return false;
    if (isRealFolder(path))
        return true;
    if (!QDir().mkdir(path))
        return false;
    m_realFolders.insert(path);
    return true;
}

bool CommitFiles::removeFile(const QString &root, const QString &relative)
{
    return isReachable(root, relative) && SafeRemove::removeFile(pathIn(root, relative));
}

bool CommitFiles::removeEmptyFolder(const QString &root, const QString &relative)
{
    const QString path = pathIn(root, relative);
    if (!isReachable(root, relative) || !isRealFolder(path))
        return false;
    m_realFolders.remove(path);
    return QDir().rmdir(path);
}

void CommitFiles::removeEmptyFolders(const QString &root)
{
    if (!isRealFolder(QDir::cleanPath(root)))
        return;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        removeEmptyFolders(entry.filePath());
    m_realFolders.remove(QDir::cleanPath(root));
    QDir().rmdir(root);
}

bool CommitFiles::isRealFolder(const QString &path)
{
    if (m_realFolders.contains(path))
        return true;
    const QFileInfo entry(path);
    // A shell link to a folder reports the folder's type on Windows.
    if (!entry.isDir() || isLink(entry) || entry.isShortcut())
        return false;
    m_realFolders.insert(path);
    return true;
}

bool CommitFiles::writeDurably(const QString &localPath, const QByteArray &data)
{
    // Written whole under another name, then renamed over the old one.
    const QString written = localPath + QStringLiteral(".new");
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()
        || !Platform::flushToDisk(file)) {
        WRITE_LOG("cannot write %s: %s", logPath(written).constData(), file.errorString().toUtf8().constData());
        return false;
    }
    file.close();
    if (!Platform::replaceFile(written, localPath)) {
        WRITE_LOG("cannot replace %s", logPath(localPath).constData());
        return false;
    }
    return Platform::flushFolder(QFileInfo(localPath).path());
}

bool CommitFiles::isLink(const QFileInfo &entry)
{
    return Platform::isLinkOrMountPoint(entry);
}

bool CommitFiles::isReachable(const QString &root, const QString &relative)
{
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = QDir::cleanPath(root);
    for (int level = 0; level + 1 < names.size(); ++level) {
        walked += QLatin1Char('/') + names.at(level);
        if (isRealFolder(walked))
            continue;
        const QFileInfo entry(walked);
        if (Platform::isLinkOrMountPoint(entry)) {
            WRITE_LOG("not following %s", logPath(walked).constData());
            return false;
        }
        return true; // nothing beyond a missing entry, or a file, is reached
    }
    return true;
}
