#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

WindowsPath WindowsPath::fromLocal(const QString &localPath)
{
    return WindowsPath(localPath);
}

QString WindowsPath::local() const
{
    return m_text;
}

namespace Platform {

bool isEmulated()
{
    return false;
}

QString systemRoot()
{
    return QString();
}

void prepareEnvironment()
{
}

bool createShortcut(const WindowsPath &linkPath, const WindowsPath &targetPath)
{
    // QFile::link writes a shell link through the shell's IShellLink, with
    // the target's folder as working folder, but refuses to replace an
    // existing file.
    const QString link = linkPath.local();
    if (QFile::exists(link) && !QFile::remove(link))
        return false;
    return QFile::link(targetPath.local(), link);
}

bool isLinkOrMountPoint(const QFileInfo &entry)
{
    // A junction's reparse tag is the one of a volume mount point too. A
    // shell link (.lnk) is an ordinary file to every call but the shell's.
    return entry.isSymbolicLink() || entry.isJunction();
}

void releaseStaleSharedMemory(const QString &key)
{
    Q_UNUSED(key); // Windows frees a section when its last holder ends, however it ends
}

void announceFont(const WindowsPath &fontPath)
{
    const std::wstring path = fontPath.native().toStdWString();
    // Running programs reread the font list on WM_FONTCHANGE; one that hangs
    // must not hold up the installation.
    if (AddFontResourceW(path.c_str()) > 0)
        SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
}

} // namespace Platform
