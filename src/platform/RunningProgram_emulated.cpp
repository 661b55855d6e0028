#include "platform/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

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

QString makePrivateFolder(const QString &prefix)
{
    // QTemporaryDir makes its folder for its owner alone (0700).
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false);
    return folder.path();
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
