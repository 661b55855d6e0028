#include "platform/Platform.h"

#include <QFile>

namespace Platform {

QString hostPath(const QString &path)
{
    return path;
}

QString systemRoot()
{
    return QString();
}

void prepareEnvironment()
{
}

bool createShortcut(const QString &linkPath, const QString &targetPath)
{
    // QFile::link writes a shell link through the shell's IShellLink, with
    // the target's folder as working folder, but refuses to replace an
    // existing file.
    if (QFile::exists(linkPath) && !QFile::remove(linkPath))
        return false;
    return QFile::link(targetPath, linkPath);
}

void releaseStaleSharedMemory(const QString &key)
{
    Q_UNUSED(key); // Windows frees a section when its last holder ends, however it ends
}

} // namespace Platform
