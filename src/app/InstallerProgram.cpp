#include "app/InstallerProgram.h"

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/TavioInstall.h"
#include "app/WidgetApplication.h"
#include "install/InstallTransaction.h"
#include "platform/Platform.h"
#include "platform/RunningProgram.h"
#include "unattended/UnattendedInstall.h"

#include <QApplication>
#include <QFontDatabase>
#include <QThread>

#include <memory>

const char InstallerProgram::Usage[] =
    "Usage: TavioInstall.exe [/S [/D=<folder>]]\n"
    "\n"
    "  (nothing)     install with the installer's window\n"
    "  /S            install without any window, into the folder of the installation\n"
    "                there is, or else into the default folder; the product is not started\n"
    "  /D=<folder>   with /S: install into this folder; last on the line, spaces need no quotes\n"
    "  /?            show this text\n"
    "\n"
    "Exit codes: 0 installed, 1 command line not understood, 2 the product is running,\n"
    "3 wrong path, 4 not enough space, 5 files in use, 6 no access, 7 damaged installer,\n"
    "8 registration failed, 9 the folder cannot be created.\n"
    "Log: %APPDATA%\\TavioInstall.log\n";

int InstallerProgram::main(int argc, char *argv[])
{
    // Before anything reads the Windows environment variables.
    Platform::prepareEnvironment();
    const CommandLine line = CommandLine::parse(Platform::argumentText(argc, argv), CommandLine::Folder);
    if (line.isEmpty())
        return runWithWindow(argc, argv);

    // No window, so no display is needed either.
    QCoreApplication app(argc, argv);
    InstallTransaction::recover();
    if (!line.isUnderstood() || line.wantsUsage() || !line.isSilent())
        return line.printUsage(QString::fromLatin1(Usage));
    return exitCode(UnattendedInstall(line.folder()).run());
}

int InstallerProgram::runWithWindow(int argc, char *argv[])
{
    WidgetApplication::prepare();
    QApplication app(argc, argv);
    // Before the window asks which installation there is.
    InstallTransaction::recover();

    // Reading the system's font list is a good part of the start and needs
    // nothing of the window; it runs beside the building of the window,
    // which waits for it only when it first measures a text.
    const std::unique_ptr<QThread> fontList(QThread::create([] { QFontDatabase(); }));
    fontList->start();

    TavioInstall window;
    window.show();
    const int result = app.exec();
    fontList->wait();
    return result;
}
