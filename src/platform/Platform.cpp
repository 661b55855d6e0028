/*
 * Prepares a child process with null standard streams, disposes of it after a bounded wait, and
 * walks a path for links one entry at a time.
 */
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

// What both computers do alike.

namespace Platform {

void setUpProgram(QProcess &process, const WindowsPath &program, const QStringList &arguments,
                  const WindowsPath &workingFolder)
{
    process.setProgram(programFile(program));
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder.local());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

bool waitOrLeaveRunning(QProcess *process, int finishWait)
{
    // The state is tested first because waitForFinished() also returns false for a process that
    // has already ended or never started.
    if (process->state() == QProcess::NotRunning || process->waitForFinished(finishWait)) {
        delete process;
        return true;
    }
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        process->moveToThread(app->thread());
    return false;
}

QString linkBelow(const QString &folder, const QString &path)
{
    const QDir base(folder);
    const QString relative = base.relativeFilePath(path);
    QString walked = QDir::cleanPath(base.absolutePath());
    // For folder "/r/c" and path "/r/c/a/b" this tests "/r/c/a", then "/r/c/a/b"; the folder
    // itself is not tested.
    for (const QString &name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + name;
        const QFileInfo entry(walked);
        // Must come before the exists() test, which follows symbolic links and is false for one
        // whose target is gone.
        if (isLinkOrMountPoint(entry))
            return walked;
        if (!entry.exists())
            return QString();
    }
    return QString();
}

} // namespace Platform
