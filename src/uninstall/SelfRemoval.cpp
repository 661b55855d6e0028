#include "uninstall/SelfRemoval.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/ProcessWatch.h"
#include "platform/RunningProgram.h"
#include "platform/WindowsPath.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/SafeRemove.h"
#include "uninstall/Uninstallation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

const QString SelfRemoval::OutcomeFileName = QStringLiteral("outcome");

namespace {

constexpr int OriginalWait = 60000; // ms for the original to end after reading the outcome
constexpr int ReleaseWait = 3000;   // ms for the ended original to let go of its file
constexpr int PollInterval = 50;    // ms

} // namespace

bool SelfRemoval::isNeeded(const QString &ownFile, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo installed(Product::uninstallerIn(WindowsPath(folder)).local());
    return installed.exists() && installed == QFileInfo(ownFile);
}

ExitCode SelfRemoval::handOver(const QString &ownFile)
{
    // The copy runs with administrator rights: from a folder that no other
    // program of the user can put anything into.
    const QString folder = Platform::makePrivateFolder(QFileInfo(Product::Uninstaller).completeBaseName() + QLatin1Char('-'));
    const QString copy = QDir(folder).filePath(QFileInfo(ownFile).fileName());
    if (folder.isEmpty() || !QFile::copy(ownFile, copy)) {
        WRITE_LOG("uninstall: cannot copy %s to %s", logPath(ownFile).constData(), logPath(copy).constData());
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        return ExitCode::NoOutcome;
    }
    qint64 copyProcess = 0;
    const QStringList arguments = { QStringLiteral("/S"),
                                    QStringLiteral("/AFTER=%1").arg(QCoreApplication::applicationPid()) };
    if (!QProcess::startDetached(copy, arguments, folder, &copyProcess)) {
        WRITE_LOG("uninstall: cannot start %s", logPath(copy).constData());
        QDir(folder).removeRecursively();
        return ExitCode::NoOutcome;
    }
    // The copy removes its folder.
    WRITE_LOG("uninstall: handed over to %s", logPath(copy).constData());
    return readOutcome(QDir(folder).filePath(OutcomeFileName), copyProcess);
}

ExitCode SelfRemoval::readOutcome(const QString &outcomeFile, qint64 copyProcess)
{
    ProcessWatch copy(copyProcess);
    bool copyEnded = false;
    while (!QFile::exists(outcomeFile) && !copyEnded)
        copyEnded = copy.waitForEnd(PollInterval);
    QFile file(outcomeFile);
    bool read = false;
    const int outcome = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&read) : 0;
    if (!read) {
        WRITE_LOG("uninstall: the copy ended without an outcome");
        return ExitCode::NoOutcome;
    }
    return ExitCode(outcome);
}

ExitCode SelfRemoval::finish(ProcessWatch &original, const QString &originalFile)
{
    Uninstallation removal(originalFile);
    const ExitCode outcome = removal.run();
    writeOutcome(outcome);

    if (!original.waitForEnd(OriginalWait))
        WRITE_LOG("uninstall: the uninstaller still runs after %d ms", OriginalWait);
    if (outcome == ExitCode::Success || outcome == ExitCode::InUse || outcome == ExitCode::NoAccess)
        removeOriginal(originalFile, removal);
    WRITE_LOG("uninstall: the copy has finished, exit code %d", int(outcome));
    removeOwnFiles();
    return outcome;
}

// Saved whole under its name or not at all: the original never reads half.
void SelfRemoval::writeOutcome(ExitCode outcome)
{
    QSaveFile file(QDir(QCoreApplication::applicationDirPath()).filePath(OutcomeFileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(int(outcome))) < 0 || !file.commit())
        WRITE_LOG("uninstall: cannot write the outcome: %s", file.errorString().toUtf8().constData());
}

// Like the remover, never through a link: a folder that is one now was put
// there by someone else.
void SelfRemoval::removeOriginal(const QString &originalFile, const Uninstallation &removal)
{
    {
        const OpenFolder folder = SafeRemove::open(QFileInfo(originalFile).path());
        if (!folder.isOpen())
            return;
        if (!removeEndedProgram(folder, QFileInfo(originalFile).fileName()) && Platform::removeNowOrAtRestart(originalFile)) {
            // Held still: it goes at the next restart, and its folder after it.
            WRITE_LOG("uninstall: %s goes at the next restart", logPath(originalFile).constData());
            Platform::removeNowOrAtRestart(removal.localFolder());
            return;
        }
    }
    // Let go of first: Windows removes a folder only once nothing holds it
    // open, and its parent only once it is gone.
    if (QFileInfo(removal.localFolder()).isDir())
        DeleteDirectoryThread::removeInstallFolder(removal.localFolder(), removal.manifest());
}

// A program that has just ended may hold its file a moment longer, and a
// file marked for deletion stays in its folder until the last handle goes:
// until then the folder cannot go.
bool SelfRemoval::removeEndedProgram(const OpenFolder &folder, const QString &name)
{
    const auto gone = [&] { return folder.status(name).kind == OpenFolder::Kind::Missing; };
    const QDeadlineTimer deadline(ReleaseWait);
    for (;;) {
        if (gone() || (folder.removeFile(name) && gone()))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollInterval);
    }
}

void SelfRemoval::removeOwnFiles()
{
    const QString folder = QCoreApplication::applicationDirPath();
    QFile::remove(QDir(folder).filePath(OutcomeFileName));
    Platform::removeNowOrAtRestart(QCoreApplication::applicationFilePath());
    Platform::removeNowOrAtRestart(folder);
}
