/*
 * Carries an installation from the choice of folder to its final InstallOutcome in one blocking
 * call. run settles the folder once and hands the same string to check and then to install, so the
 * path that was checked is the one installed into. The worker's signals are turned back into a
 * plain return value, which run logs as an exit code and returns.
 */
#include "unattended/UnattendedInstall.h"

#include "app/ExitCode.h"
#include "globalinclude.h"
#include "install/EarlierInstallation.h"
#include "install/InstallCheck.h"
#include "install/InstallFolder.h"
#include "install/OffLineTask.h"
#include "install/RunningProbe.h"
#include "install/StartupCleanup.h"
#include "log/Log.h"
#include "options/InstallPathRule.h"


UnattendedInstall::UnattendedInstall(const QString &folder)
    : m_folder(folder)
{
}

InstallOutcome UnattendedInstall::run()
{
    // As at every start of the installer.
    StartupCleanup::delWebCookie();

    const QString folder = chooseFolder();
    WRITE_LOG("unattended installation into %s", folder.toUtf8().constData());
    InstallOutcome outcome = check(folder);
    // From check, Installed means only that nothing stands in the way. Another value is already
    // the final result, and no folder is created.
    if (outcome == InstallOutcome::Installed) {
        outcome = install(folder, !EarlierInstallation::elsewhereThan(folder).isEmpty());
    }
    WRITE_LOG("unattended installation: exit code %d", exitCode(outcome));
    return outcome;
}

// A folder given to the constructor wins over the recorded one, and that over the default: with ""
// given and "D:\Apps\Product" recorded, the result is "D:\Apps\Product". Nothing is validated
// here; check does that for all three.
QString UnattendedInstall::chooseFolder() const
{
    if (!m_folder.isEmpty())
        return m_folder;
    const QString earlier = getOldInstallPath();
    return earlier.isEmpty() ? defaultInstallFolder() : earlier;
}

// What the install button checks, in its order: the running product, the
// path rule, then what InstallCheck can tell before anything is touched.
InstallOutcome UnattendedInstall::check(const QString &folder)
{
    const RunningProbe probe;
    if (probe.productRuns())
        return InstallOutcome::ProductRunning;
    if (!InstallPathRule::forPayload().accepts(folder))
        return InstallOutcome::WrongPath;
    QString detail;
    const InstallOutcome ready = InstallCheck::check(WindowsPath(folder), Product::Payload, &detail);
    if (ready != InstallOutcome::Installed)
        WRITE_LOG("check failed: %s", detail.toUtf8().constData());
    return ready;
}

// What the progress page does with the worker, on this thread: the worker
// reports exactly one end of its run.
InstallOutcome UnattendedInstall::install(const QString &folder, bool needUnInstall)
{
    int createdLevels = 0;
    QString reason;
    if (!InstallFolder::create(WindowsPath(folder), &createdLevels, &reason)) {
        WRITE_LOG("installDir.mkdir fail");
        WRITE_LOG("%s", reason.toUtf8().constData());
        return InstallOutcome::FolderNotCreatable;
    }
    WRITE_LOG("installPath = %s", folder.toUtf8().constData());

    OffLineTask task;
    task.installPath = folder;
    task.needUnInstall = needUnInstall;
    task.createdLevels = createdLevels;
    // Stands when doWork returns without one of the three signals, so a silent end does not count
    // as success.
    InstallOutcome outcome = InstallOutcome::InUse;
    QObject::connect(&task, &OffLineTask::tavioisRunning, [&outcome] { outcome = InstallOutcome::InUse; });
    QObject::connect(&task, &OffLineTask::installFailed, [&outcome](InstallOutcome cause) { outcome = cause; });
    // The signal itself means success; its bool is not looked at.
    QObject::connect(&task, &OffLineTask::installReslut, [&outcome](bool) { outcome = InstallOutcome::Installed; });
    // The handlers must be connected by now, since a signal emitted earlier would be lost.
    task.doWork();
    return outcome;
}
