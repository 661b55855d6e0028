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
    return SafeRemove::isRealFolder(QFileInfo(path)) || QDir().mkdir(path);
}

bool CommitFiles::removeFile(const QString &root, const QString &relative)
{
    return isReachable(root, relative) && SafeRemove::removeFile(pathIn(root, relative));
}

bool CommitFiles::removeEmptyFolder(const QString &root, const QString &relative)
{
    const QString path = pathIn(root, relative);
    return isReachable(root, relative) && SafeRemove::isRealFolder(QFileInfo(path)) && QDir().rmdir(path);
}

void CommitFiles::removeEmptyFolders(const QString &root)
{
    if (!SafeRemove::isRealFolder(QFileInfo(root)))
        return;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (SafeRemove::isRealFolder(entry))
            removeEmptyFolders(entry.filePath());
    }
    QDir().rmdir(root);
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

// Nothing on the way from the root to the entry (the entry itself aside,
// which goes as itself) leads elsewhere.
bool CommitFiles::isReachable(const QString &root, const QString &relative)
{
    const QString link = SafeRemove::linkOnTheWay(root, pathIn(root, relative));
    if (link.isEmpty())
        return true;
    WRITE_LOG("not following %s", logPath(link).constData());
    return false;
}
