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

int hardLinkCount(const QString &localPath)
{
    const std::wstring path = QDir::toNativeSeparators(localPath).toStdWString();
    // Opening for no access at all reads the file's information whoever holds it.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return read ? int(information.nNumberOfLinks) : 0;
}

void releaseStaleSharedMemory(const QString &key)
{
    Q_UNUSED(key); // Windows frees a section when its last holder ends, however it ends
}

void announceFonts(const QList<WindowsPath> &fonts)
{
    bool added = false;
    for (const WindowsPath &font : fonts)
        added = AddFontResourceW(font.native().toStdWString().c_str()) > 0 || added;
    // Running programs reread the font list on WM_FONTCHANGE; one that hangs
    // must not hold up the installation, and each window that does not answer
    // costs the timeout, so the message goes out once.
    if (added)
        SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
}

} // namespace Platform
