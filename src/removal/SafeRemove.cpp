#include "removal/SafeRemove.h"

#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace SafeRemove {

bool isRoot(const WindowsPath &windowsPath)
{
    QString path = windowsPath.text();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool unc = path.startsWith(QLatin1String("//"));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:$"));
    if (!unc && !parts.isEmpty() && drive.match(parts.first()).hasMatch())
        parts.removeFirst();
    else if (!path.startsWith(QLatin1Char('/')))
        return false; // relative, or drive-relative like "C:foo"

    // Windows resolves "." and ".." by text, never above the root, and drops
    // the dots and spaces a name ends in, so "C:\..." and "C:\ " are "C:\".
    static const QRegularExpression noName(QStringLiteral("^[. ]+$"));
    int depth = 0;
    for (const QString &part : qAsConst(parts)) {
        if (part == QLatin1String(".."))
            depth = qMax(0, depth - 1);
        else if (!noName.match(part).hasMatch())
            ++depth;
    }
    // A share ("\\server\share") is the root of its own file system.
    return depth <= (unc ? 2 : 0);
}

bool isLink(const QFileInfo &info)
{
    return Platform::isLinkOrMountPoint(info);
}

bool isRealFolder(const QFileInfo &info)
{
    return info.isDir() && !isLink(info) && !info.isShortcut();
}

QString linkOnTheWay(const QString &folder, const QString &path)
{
    const QString cleanPath = QDir::cleanPath(path);
    const QString link = Platform::linkBelow(QDir::cleanPath(folder), cleanPath);
    return link == cleanPath ? QString() : link;
}

bool removeLink(const QString &localPath)
{
    // A link to a file, or any link on Linux, goes with the file call; a
    // junction or folder link on Windows only goes with rmdir, which does not
    // follow it either.
    return QFile::remove(localPath) || QDir().rmdir(localPath);
}

bool removeFile(const QString &localPath)
{
    const QFileInfo info(localPath);
    if (isLink(info))
        return removeLink(localPath);
    // A shell link to a folder reports the folder's type; it is a file all the same.
    if (info.isDir() && !info.isShortcut())
        return false;
    // Owner-write clears the read-only attribute on Windows. The attribute
    // (and a Unix mode) belongs to the file, not to one of its names: with a
    // second name elsewhere, clearing it would change that file too.
    const QFile::Permissions permissions = info.permissions();
    if (!(permissions & QFileDevice::WriteOwner)) {
        if (Platform::hardLinkCount(localPath) > 1) {
            WRITE_LOG("%s is read-only and has another name; left in place", logPath(localPath).constData());
            return false;
        }
        QFile::setPermissions(localPath, permissions | QFileDevice::WriteOwner);
    }
    return QFile::remove(localPath);
}

} // namespace SafeRemove
