/*
 * Runs a system program to its end and turns a failure into false with a text; unmounting builds
 * on it and tells its caller nothing.
 */
#include "MountCommand.h"

#include <QProcess>
#include <QStandardPaths>

namespace MountCommand {

bool run(const QString &program, const QStringList &arguments, QString *reason)
{
    const QString found = QStandardPaths::findExecutable(program);
    // A program that never started writes no error text, so the reason is worded here.
    if (found.isEmpty()) {
        *reason = QStringLiteral("no %1 program").arg(program);
        return false;
    }
    QProcess process;
    process.start(found, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

void unmount(const QString &mountPoint)
{
    QString reason;
    // The lazy second try runs only after the plain one failed.
    if (!run(QStringLiteral("umount"), { mountPoint }, &reason))
        run(QStringLiteral("umount"), { QStringLiteral("-l"), mountPoint }, &reason);
}

} // namespace MountCommand
