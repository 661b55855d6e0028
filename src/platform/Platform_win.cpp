#include "platform/Platform.h"

#include <QDir>
#include <QFile>

#include <windows.h>

namespace Platform {

QString hostPath(const QString &path)
{
    return path;
}

QString windowsPath(const QString &path)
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

void announceFont(const QString &fontPath)
{
    const std::wstring path = QDir::toNativeSeparators(fontPath).toStdWString();
    // Running programs reread the font list on WM_FONTCHANGE; one that hangs
    // must not hold up the installation.
    if (AddFontResourceW(path.c_str()) > 0)
        SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
}

} // namespace Platform
