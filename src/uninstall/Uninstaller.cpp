#include "uninstall/Uninstaller.h"

#include "app/CommandLine.h"
#include "app/WidgetApplication.h"
#include "globalinclude.h"
#include "install/InstallTransaction.h"
#include "install/RunningProbe.h"
#include "log/Log.h"
#include "notices/MsgTipFailure.h"
#include "notices/MsgTipRunning.h"
#include "notices/MsgTipUninstall.h"
#include "platform/Platform.h"
#include "platform/ProcessWatch.h"
#include "platform/RunningProgram.h"
#include "uninstall/SelfRemoval.h"
#include "uninstall/Uninstallation.h"

#include <QApplication>

const char Uninstaller::Usage[] =
    "Usage: %1 [/S]\n"
    "\n"
    "  (nothing)   ask, then remove %2\n"
    "  /S          remove %2 without any window\n"
    "  /?          show this text\n"
    "\n"
    "The fonts it installed stay. Exit codes: 0 removed, 1 command line not understood,\n"
    "2 the product is running, 5 files in use, 6 no access, 10 not installed,\n"
    "11 the user kept it, 12 the removal ended without an outcome.\n"
    "Log: %APPDATA%\\TavioInstall.log\n";

int Uninstaller::main(int argc, char *argv[])
{
    Platform::prepareEnvironment();
    const CommandLine line = CommandLine::parse(Platform::argumentText(argc, argv), CommandLine::After);
    if (line.isEmpty()) {
        WidgetApplication::prepare();
        QApplication app(argc, argv);
        if (!settlePendingRun()) {
            showFailure(ExitCode::InUse);
            return int(ExitCode::InUse);
        }
        return int(runWithWindows(QCoreApplication::applicationFilePath()));
    }

    QCoreApplication app(argc, argv);
    const bool settled = settlePendingRun();
    if (!line.isUnderstood() || line.wantsUsage() || !line.isSilent())
        return line.printUsage(QString::fromLatin1(Usage).arg(Product::Uninstaller, Product::Name));
    if (!settled)
        return int(ExitCode::InUse);
    if (line.afterProcess() == 0)
        return int(runSilently(QCoreApplication::applicationFilePath()));

    // The copy in the temporary folder: the original waits for its outcome.
    ProcessWatch original(line.afterProcess());
    return int(SelfRemoval::finish(original, Product::uninstallerIn(WindowsPath(getOldInstallPath())).local()));
}

// An installation cut off half-way is finished or undone first: there is
// then exactly one to remove. One that cannot be finished yet (a file of it
// held open) keeps the removal from starting: it would take the folder the
// run is still to finish into.
bool Uninstaller::settlePendingRun()
{
    if (InstallTransaction::recover() == InstallOutcome::Installed)
        return true;
    WRITE_LOG("uninstall: an installation run cannot be finished yet; nothing is removed");
    return false;
}

ExitCode Uninstaller::runWithWindows(const QString &ownFile)
{
    if (productRuns()) {
        MsgTipRunning notice;
        notice.exec();
        return ExitCode::ProductRunning;
    }
    MsgTipUninstall question;
    if (question.exec() != 1)
        return ExitCode::Cancelled;
    const ExitCode outcome = remove(ownFile);
    if (outcome != ExitCode::Success)
        showFailure(outcome);
    return outcome;
}

ExitCode Uninstaller::runSilently(const QString &ownFile)
{
    return productRuns() ? ExitCode::ProductRunning : remove(ownFile);
}

ExitCode Uninstaller::remove(const QString &ownFile)
{
    if (SelfRemoval::isNeeded(ownFile, getOldInstallPath()))
        return SelfRemoval::handOver(ownFile);
    return Uninstallation().run();
}

// The probe's segment goes with it: the copy that removes the product must
// not take it for a running product.
bool Uninstaller::productRuns()
{
    const RunningProbe probe;
    if (probe.productRuns())
        WRITE_LOG("uninstall: the product is running");
    return probe.productRuns();
}

void Uninstaller::showFailure(ExitCode outcome)
{
    if (outcome == ExitCode::InUse) {
        MsgTipRunning notice;
        notice.exec();
        return;
    }
    MsgTipFailure notice;
    switch (outcome) {
    case ExitCode::NotInstalled:
        notice.setText(QStringLiteral("未找到官方推流精简版的安装信息，\n无需卸载。"));
        break;
    case ExitCode::NoAccess:
        notice.setText(QStringLiteral("无法删除系统注册信息，\n请以管理员身份运行卸载程序后重试！"));
        break;
    default:
        notice.setText(QStringLiteral("卸载未能完成，\n请重试！"));
        break;
    }
    notice.exec();
}
