#pragma once

#include "TestTree.h"

#include "globalinclude.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "platform/WindowsPath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// The installer and the uninstaller as the programs an administrator runs:
// the tests' build of the installer with the small payload (SMALL_INSTALLER,
// which the test program defines) and the uninstaller that an installation
// put into its folder.
namespace InstallerPrograms {

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

inline Run run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = process.readAll();
    return result;
}

// TavioInstall /S [/D=<folder>]. The folder goes in two pieces, split at a
// space where it has one, so that the program meets it unquoted on the
// command line, as an administrator types it.
inline Run installUnattended(const QString &folder = QString(),
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QStringList arguments = { QStringLiteral("/S") };
    if (!folder.isEmpty()) {
        const int space = folder.indexOf(QLatin1Char(' '));
        arguments << QStringLiteral("/D=") + (space < 0 ? folder : folder.left(space));
        if (space >= 0)
            arguments << folder.mid(space + 1);
    }
    return run(QStringLiteral(SMALL_INSTALLER), arguments, environment);
}

// The uninstall entry's command, as Windows' list of programs runs it.
inline QString uninstallCommand()
{
    return WindowsPath(getOldInstallPath() + QLatin1Char('\\') + Product::Uninstaller).local();
}

// The uninstaller's copy deletes the original's file after the original has
// ended, and then itself.
inline bool uninstallerCopiesGone(const QString &folder)
{
    const QStringList copies = QDir(QDir::tempPath()).entryList({ QStringLiteral("CorvaneLiteUninstall-*") });
    const bool copiesGone = !Platform::isEmulated() || copies.isEmpty();
    return copiesGone && !TestTree::exists(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
}

} // namespace InstallerPrograms
