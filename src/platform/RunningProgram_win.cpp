#include "platform/RunningProgram.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <windows.h>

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
