#include "removal/SafeRemove.h"

#include "log/Log.h"
#include "platform/WindowsPath.h"

#include <QDir>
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

OpenFolder open(const QString &localFolder)
{
    const OpenFolder folder = OpenFolder::open(localFolder);
    if (folder.linkInTheWay())
        WRITE_LOG("not following %s", logPath(folder.path()).constData());
    return folder;
}

bool removeFile(const QString &localPath)
{
    const QFileInfo file(QDir::cleanPath(localPath));
    return removeFile(open(file.path()), file.fileName());
}

bool removeFile(const OpenFolder &folder, const QString &name)
{
    if (folder.removeFile(name))
        return true;
    if (folder.error() == QFileDevice::PermissionsError)
        WRITE_LOG("%s is read-only and has another name; left in place", logPath(folder.filePath(name)).constData());
    return false;
}

bool removeEmptyFolder(const QString &localPath)
{
    const QFileInfo folder(QDir::cleanPath(localPath));
    return open(folder.path()).removeFolder(folder.fileName());
}

} // namespace SafeRemove
