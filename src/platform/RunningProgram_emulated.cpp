#include "platform/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace Platform {

QString argumentText(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments.join(QLatin1Char(' '));
}

void attachParentConsole()
{
}

// A running program's file can be removed here at any time.
bool removeNowOrAtRestart(const QString &localPath)
{
    const QFileInfo entry(localPath);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    return entry.isDir() && !entry.isSymLink() ? QDir().rmdir(localPath) : QFile::remove(localPath);
}

} // namespace Platform
