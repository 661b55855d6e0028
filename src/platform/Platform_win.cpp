#include "platform/Platform.h"

#include "platform/NtFile.h"
#include "platform/OpenFolder.h"
#include "platform/PrivateFolder.h"
#include "platform/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalBlocker>

#include <memory>
#include <vector>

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

// The desktop shell's process, opened to create processes as its children;
// null where no shell runs (a session without Explorer, another shell that
// keeps no shell window) or it cannot be opened.
HANDLE openShellProcess()
{
    const HWND shellWindow = GetShellWindow();
    DWORD id = 0;
    if (!shellWindow || !GetWindowThreadProcessId(shellWindow, &id) || id == 0)
        return nullptr;
    return OpenProcess(PROCESS_CREATE_PROCESS, FALSE, id);
}

// Whether this process runs with a full administrator's token.
bool isElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return true; // not known: taken for the worse case
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return !read || elevation.TokenIsElevated;
}

// Starts the process with the attribute list given to CreateProcess. The
// list names another parent, from which the child inherits handles; the
// installer's handles mean nothing there, so the program gets no standard
// handles (nobody reads them anyway).
bool startWithAttributes(QProcess &process, LPPROC_THREAD_ATTRIBUTE_LIST attributes)
{
    STARTUPINFOEXW startupInfo = {};
    process.setCreateProcessArgumentsModifier([&](QProcess::CreateProcessArguments *arguments) {
        startupInfo.StartupInfo = *arguments->startupInfo;
        startupInfo.StartupInfo.cb = sizeof(startupInfo);
        startupInfo.StartupInfo.dwFlags &= ~STARTF_USESTDHANDLES;
        startupInfo.StartupInfo.hStdInput = nullptr;
        startupInfo.StartupInfo.hStdOutput = nullptr;
        startupInfo.StartupInfo.hStdError = nullptr;
        startupInfo.lpAttributeList = attributes;
        arguments->startupInfo = &startupInfo.StartupInfo;
        arguments->inheritHandles = false;
        arguments->flags |= EXTENDED_STARTUPINFO_PRESENT;
    });
    {
        // An attempt that fails here is followed by a direct start, which
        // reports for itself.
        const QSignalBlocker quiet(&process);
        process.start(QIODevice::ReadWrite);
    }
    process.setCreateProcessArgumentsModifier({});
    return process.state() != QProcess::NotRunning;
}

// Starts the process as a child of parent, which it takes its token from.
bool startAsChildOf(QProcess &process, HANDLE parent)
{
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> buffer(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    const std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)> deleted(
        list, &DeleteProcThreadAttributeList);
    return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent, sizeof(parent), nullptr,
                                     nullptr)
           && startWithAttributes(process, list);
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
    // the target's folder as working folder, by its path. It writes it in a
    // folder of the administrators' own; the link is then copied, written
    // anew and renamed over what stands there, into its folder held open,
    // never through a link or junction: the desktop is the user's.
    const QFileInfo path(QDir::cleanPath(linkPath.local()));
    const OpenFolder folder = OpenFolder::open(path.path());
    if (!folder.isOpen())
        return false;
    const PrivateFolder scratch(QStringLiteral("TavioInstall-"));
    return scratch.isOpen() && QFile::link(targetPath.local(), scratch.filePath(path.fileName()))
        && scratch.opened().copy(path.fileName(), folder, path.fileName());
}

QString programFile(const WindowsPath &program)
{
    // A bare name stays bare: Windows looks in its system folders before PATH.
    return program.local();
}

ProgramStart startAsShellChild(QProcess &process)
{
    const std::unique_ptr<void, decltype(&CloseHandle)> shell(openShellProcess(), &CloseHandle);
    if (shell && startAsChildOf(process, shell.get()))
        return ProgramStart::FromShell;
    if (isElevated() && !NtFile::underWine())
        return ProgramStart::NotStarted;
    process.start(QIODevice::ReadWrite);
    return ProgramStart::Directly;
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

void prefetch(const void *data, qint64 size)
{
    // Looked up, as Windows 7 lacks it; the same layout as
    // WIN32_MEMORY_RANGE_ENTRY, which older headers do not declare.
    struct MemoryRange
    {
        PVOID address;
        SIZE_T bytes;
    };
    using Prefetch = BOOL(WINAPI *)(HANDLE, ULONG_PTR, MemoryRange *, ULONG);
    static const auto prefetchMemory = reinterpret_cast<Prefetch>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "PrefetchVirtualMemory")));
    if (!prefetchMemory || !data || size <= 0)
        return;
    MemoryRange range = { const_cast<void *>(data), SIZE_T(size) };
    prefetchMemory(GetCurrentProcess(), 1, &range, 0);
}

} // namespace Platform
