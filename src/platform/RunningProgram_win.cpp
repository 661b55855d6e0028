#include "platform/RunningProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <windows.h>
#include <sddl.h>

namespace Platform {

// The C runtime's splitting would break a folder with spaces into pieces:
// the raw command line is taken instead, less the program's name (quoted or
// up to the first blank, as Windows reads it).
QString argumentText(int, char *[])
{
    const QString line = QString::fromWCharArray(GetCommandLineW());
    int at = 0;
    if (line.startsWith(QLatin1Char('"'))) {
        const int close = line.indexOf(QLatin1Char('"'), 1);
        at = close < 0 ? line.size() : close + 1;
    } else {
        while (at < line.size() && line.at(at) != QLatin1Char(' ') && line.at(at) != QLatin1Char('\t'))
            ++at;
    }
    return line.mid(at).trimmed();
}

void attachParentConsole()
{
    // Output that the parent redirected (to a file or a pipe) goes there already.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

QString makePrivateFolder(const QString &prefix)
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return QString();
    const QString base = QString::fromWCharArray(windows, int(length)) + QStringLiteral("\\Temp\\");

    // Full control for the system and the administrators, nothing for anyone
    // else, and nothing inherited from the folder above ("P").
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        return QString();
    SECURITY_ATTRIBUTES attributes = { sizeof attributes, descriptor, FALSE };
    QString made;
    for (int attempt = 0; attempt < 16 && made.isEmpty(); ++attempt) {
        const QString folder = base + prefix + QString::number(QRandomGenerator::system()->generate64(), 36);
        // A name taken already, by whomever, is never used.
        if (CreateDirectoryW(reinterpret_cast<const wchar_t *>(folder.utf16()), &attributes))
            made = folder;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    LocalFree(descriptor);
    return QDir::fromNativeSeparators(made);
}

bool removeNowOrAtRestart(const QString &localPath)
{
    const QFileInfo entry(localPath);
    const std::wstring path = QDir::toNativeSeparators(localPath).toStdWString();
    if (!entry.exists() && !entry.isSymLink())
        return true;
    const bool removed = entry.isDir() && !entry.isSymLink() ? RemoveDirectoryW(path.c_str())
                                                             : DeleteFileW(path.c_str());
    return removed || MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace Platform
