#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

#include <windows.h>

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
    // QFile::link writes a shell link whose working folder is the target's.
    QFile::remove(linkPath);
    return QFile::link(targetPath, linkPath);
}

void releaseStaleSharedMemory(const QString &key)
{
    Q_UNUSED(key); // Windows frees a section when its last holder ends
}

void announceFont(const QString &fontPath)
{
    const std::wstring path = QFileInfo(fontPath).absoluteFilePath().toStdWString();
    if (AddFontResourceW(path.c_str()) > 0)
        SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
}

} // namespace Platform
