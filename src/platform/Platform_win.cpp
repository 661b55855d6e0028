#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

WindowsPath knownFolder(REFKNOWNFOLDERID folder)
{
    // Not verified: a folder that is missing makes the shortcut written into
    // it fail, and that is logged, as on the emulated computer.
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, &path);
    const QString text = SUCCEEDED(result) ? QString::fromWCharArray(path) : QString();
    CoTaskMemFree(path);
    return WindowsPath(text);
}

} // namespace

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

WindowsPath desktopFolder()
{
    return knownFolder(FOLDERID_Desktop);
}

WindowsPath commonProgramsFolder()
{
    return knownFolder(FOLDERID_CommonPrograms);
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
