#include "install/InstallTransaction.h"

#include "extract/ExtractionResult.h"
#include "globalinclude.h"
#include "install/CommitFiles.h"
#include "install/EarlierInstallation.h"
#include "install/FailureCause.h"
#include "install/InstallFolder.h"
#include "install/OffLineTask.h"
#include "install/RunLock.h"
#include "install/ShortcutWriter.h"
#include "install/StagedInstallation.h"
#include "install/StepHook.h"
#include "log/Log.h"
#include "manifest/InstallManifest.h"
#include "platform/DurableFiles.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

using Phase = TransactionRecord::Phase;

namespace {

// The name of a working folder beside folder, hidden, on its volume:
// ".<name>-<kind>-" and a few random characters. In the form QFileInfo
// gives an absolute path (a drive letter in capitals on Windows), the form
// in which the extraction compares the folders of its destinations.
QString nameBeside(const QString &folder, const QString &kind, const QString &token)
{
    const QFileInfo info(folder);
    return QFileInfo(info.path()).absoluteFilePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') + kind
        + QLatin1Char('-') + token;
}

// A new folder of this run's at path, in its parent held open; false when
// there is one already, somebody else's.
bool makeNewFolder(const QString &path)
{
    const QFileInfo info(path);
    bool created = false;
    OpenFolder::open(info.path()).makeFolder(info.fileName(), &created);
    if (created)
        Platform::hideEntry(path);
    return created;
}

// Makes the folders of relative's path (a file's) below root, level by level.
bool makeParents(CommitFiles &files, const QString &root, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int level = 1; level < parts.size(); ++level) {
        if (!files.makeFolder(root, parts.mid(0, level).join(QLatin1Char('/'))))
            return false;
    }
    return true;
}

bool isThere(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

InstallTransaction::InstallTransaction(const WindowsPath &target, int createdLevels, const WindowsPath &earlierElsewhere)
{
    m_record.target = target;
    m_record.createdLevels = createdLevels;
    m_record.earlierElsewhere = earlierElsewhere;
}

InstallTransaction::InstallTransaction(const TransactionRecord &record)
    : m_record(record)
{
}

QString InstallTransaction::target() const
{
    return QDir::cleanPath(m_record.target.local());
}

QString InstallTransaction::staging() const
{
    return m_record.staging.isEmpty() ? QString() : QDir::cleanPath(m_record.staging.local());
}

QString InstallTransaction::aside() const
{
    return m_record.aside.isEmpty() ? QString() : QDir::cleanPath(m_record.aside.local());
}

InstallOutcome InstallTransaction::stage(const QString &archive, int *written)
{
    *written = 0;
    if (!TransactionRecord::canBeKept() || !makeWorkingFolders())
        return failBeforeCommit(InstallOutcome::NoAccess, QStringLiteral("cannot make the working folders beside ") + m_record.target.text());

    StagedInstallation staged(staging(), target());
    Tavio::ExtractionResult result;
    if (!staged.extract(archive, &result))
        return failBeforeCommit(InstallOutcome::NoAccess, QString());
    const InstallOutcome extracted = FailureCause::of(result);
    if (extracted != InstallOutcome::Installed)
        return failBeforeCommit(extracted, QStringLiteral("extraction failed: %1 %2: %3")
                                               .arg(result.entryName, QString::fromUtf8(logPath(result.failedPath)),
                                                    FailureCause::reason(result)));
    *written = result.written.size();

    const InstallManifest earlier = EarlierInstallation::recordedIn(target());
    QString detail;
    if (!staged.writeManifest(earlier, m_record.createdLevels) || !earlier.write(aside(), &detail))
        return failBeforeCommit(InstallOutcome::NoAccess, detail);
    const InstallOutcome fits = staged.checkTarget(earlier, &detail);
    if (fits != InstallOutcome::Installed)
        return failBeforeCommit(fits, QStringLiteral("cannot move into place: %1 %2")
                                          .arg(detail, QString::fromUtf8(logPath(QDir(target()).filePath(QDir::cleanPath(detail))))));
    StepHook::reached("staged");
    return InstallOutcome::Installed;
}

// Named in the record before they are made: a run ended in between leaves
// nothing that the next start does not know of. A name taken already, by
// whomever, is never used.
bool InstallTransaction::makeWorkingFolders()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString token = QString::number(QRandomGenerator::global()->generate64() % 2176782336U, 36);
        const QString staging = nameBeside(target(), QStringLiteral("new"), token);
        const QString aside = nameBeside(target(), QStringLiteral("old"), token);
        m_record.staging = WindowsPath::fromLocal(staging);
        m_record.aside = WindowsPath::fromLocal(aside);
        m_record.phase = Phase::Staging;
        if (!m_record.write())
            break;
        StepHook::reached("working folders recorded");
        const bool stagingMade = makeNewFolder(staging);
        if (stagingMade && makeNewFolder(aside))
            return true;
        if (stagingMade)
            SafeRemove::removeEmptyFolder(staging);
    }
    // Nothing of somebody else's is the run's to undo.
    m_record.staging = WindowsPath();
    m_record.aside = WindowsPath();
    return false;
}

InstallOutcome InstallTransaction::commit()
{
    if (!enter(Phase::Aside))
        return failBeforeCommit(InstallOutcome::NoAccess, QString());
    StepHook::reached("commit recorded");
    if (!moveAside()) {
        undoMoveAside();
        return InstallOutcome::InUse;
    }
    return finishFrom(Phase::Merge);
}

// Nothing new is in place yet and the registration is the earlier one's:
// once every earlier file is back, the run is one that never began its
// commit, and the record says so before the staging goes. A file that
// cannot go back keeps the record at the commit, so that the next start
// tries again with nothing of the run lost.
void InstallTransaction::undoMoveAside()
{
    if (!moveBack()) {
        WRITE_LOG("the earlier installation in %s is not whole; the next start finishes the installation",
                  m_record.target.text().toUtf8().constData());
        return;
    }
    if (enter(Phase::Staging))
        rollBack();
}

InstallOutcome InstallTransaction::recover()
{
    // A run under way in another program is that program's to finish.
    RunLock run;
    if (!run.tryLock()) {
        WRITE_LOG("another program's installation run is under way");
        return InstallOutcome::InUse;
    }
    return recoverHeld();
}

InstallOutcome InstallTransaction::recoverHeld()
{
    const TransactionRecord record = TransactionRecord::read();
    if (record.phase == Phase::None)
        return InstallOutcome::Installed;
    InstallTransaction run(record);
    if (record.phase == Phase::Staging) {
        WRITE_LOG("undoing the installation into %s that was cut off", record.target.text().toUtf8().constData());
        run.rollBack();
        return InstallOutcome::Installed;
    }
    WRITE_LOG("finishing the installation into %s that was cut off", record.target.text().toUtf8().constData());
    if (record.phase == Phase::Aside && !run.moveAside()) {
        run.undoMoveAside();
        return TransactionRecord::read().phase == Phase::None ? InstallOutcome::Installed : InstallOutcome::InUse;
    }
    const InstallOutcome finished = run.finishFrom(std::max(Phase::Merge, record.phase));
    if (finished == InstallOutcome::Installed) {
        run.removeMovedAside();
        run.finish();
    }
    return finished;
}

InstallOutcome InstallTransaction::finishCommitted()
{
    return TransactionRecord::read().phase == Phase::Staging ? InstallOutcome::Installed : recoverHeld();
}

bool InstallTransaction::enter(Phase phase)
{
    m_record.phase = phase;
    return m_record.write();
}

// Each step is entered only once the record says so, and each can run again
// from its start after a kill. Installed once the new installation is in
// place and registered, with the clean-up recorded as the step under way.
InstallOutcome InstallTransaction::finishFrom(Phase phase)
{
    if (phase <= Phase::Merge) {
        enter(Phase::Merge);
        StepHook::reached("merge recorded");
        // Somebody may have deleted the folder since a run that could not
        // finish then: the new installation goes in all the same.
        int made = 0;
        QString reason;
        if (!QFileInfo(target()).isDir())
            InstallFolder::create(m_record.target, &made, &reason);
        CommitFiles files;
        if (!moveIn(files, QString())) {
            // Part of the new installation is in place: the run can only go
            // on, at the next start, once nothing is in the way any more.
            WRITE_LOG("the installation into %s is not whole yet; the next start finishes it",
                      m_record.target.text().toUtf8().constData());
            return InstallOutcome::InUse;
        }
        files.removeEmptyFolders(staging());
    }
    if (phase <= Phase::Register) {
        enter(Phase::Register);
        StepHook::reached("registration recorded");
        if (!switchRegistration())
            return InstallOutcome::RegistrationFailed;
    }
    enter(Phase::CleanUp);
    StepHook::reached("clean-up recorded");
    return InstallOutcome::Installed;
}

void InstallTransaction::finish()
{
    removeEarlierElsewhere();
    StepHook::reached("cleaned up");
    TransactionRecord::remove();
    StepHook::reached("finished");
}

// The earlier installation's files, but its uninstaller: the uninstall entry
// names that file until it is switched, so the new one replaces it in one
// step instead.
bool InstallTransaction::moveAside()
{
    const InstallManifest earlier = InstallManifest::read(aside());
    const QStringList &recorded = earlier.files();
    const QDir targetFolder(target());
    CommitFiles files;
    for (int i = 0; i < recorded.size(); ++i) {
        if (i == recorded.size() / 2)
            StepHook::reached("half moved aside");
        const QString &file = recorded.at(i);
        if (file == Product::Uninstaller || !isThere(targetFolder.filePath(file)))
            continue;
        if (!makeParents(files, aside(), file) || !files.move(target(), aside(), file)) {
            WRITE_LOG("cannot move aside %s", logPath(targetFolder.filePath(file)).constData());
            return false;
        }
    }
    files.removeFile(target(), InstallManifest::JournalName);

    // Emptied, the earlier installation's folders go, so that the new ones
    // come in whole with one rename each.
    QStringList folders = earlier.folders();
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a > b; });
    for (const QString &folder : qAsConst(folders))
        files.removeEmptyFolder(target(), folder);
    return true;
}

// True once no earlier file is left aside.
bool InstallTransaction::moveBack()
{
    const InstallManifest earlier = InstallManifest::read(aside());
    CommitFiles files;
    bool whole = true;
    for (const QString &file : earlier.files()) {
        if (!isThere(QDir(aside()).filePath(file)))
            continue;
        // What stands there now is somebody else's: the earlier file stays
        // in the set-aside folder, which then stays too.
        if (isThere(QDir(target()).filePath(file))) {
            WRITE_LOG("cannot move back %s: something else is there now", logPath(QDir(aside()).filePath(file)).constData());
            continue;
        }
        if (!(makeParents(files, target(), file) && files.move(aside(), target(), file))) {
            WRITE_LOG("cannot move back %s", logPath(QDir(aside()).filePath(file)).constData());
            whole = false;
        }
    }
    return whole;
}

// Whatever the target does not have goes in whole; a folder it has already
// is entered. Only the uninstaller and the manifest replace files there.
// False when a move that nothing stood in the way of failed (a file held
// open), which the next start tries again; something of somebody else's in
// the way (put there since the staging was checked) is logged and left.
bool InstallTransaction::moveIn(CommitFiles &files, const QString &relative)
{
    const QFileInfoList entries = QDir(QDir(staging()).filePath(relative))
                                      .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool whole = true;
    for (int i = 0; i < entries.size(); ++i) {
        if (relative.isEmpty() && i == entries.size() / 2)
            StepHook::reached("half moved in");
        const QFileInfo &entry = entries.at(i);
        const QString item = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        const QFileInfo there(QDir(target()).filePath(item));
        // A link in the staging folder is nobody's file of this run.
        if (CommitFiles::isLink(entry))
            continue;
        if (!isThere(there.filePath())) {
            if (files.move(staging(), target(), item))
                continue;
            whole = false;
        } else if (entry.isDir() && files.isRealFolder(there.filePath())) {
            whole = moveIn(files, item) && whole;
            files.removeEmptyFolder(staging(), item);
            continue;
        } else if (entry.isFile() && there.isFile() && !CommitFiles::isLink(there)
                   && (item == Product::Uninstaller || item == InstallManifest::FileName)) {
            if (files.replace(staging(), target(), item))
                continue;
            // The uninstaller that finishes the commit runs from the file it
            // would replace, and keeps it: the staged one goes.
            if (item == Product::Uninstaller)
                files.removeFile(staging(), item);
            else
                whole = false;
        }
        WRITE_LOG("cannot move into place: %s", logPath(entry.filePath()).constData());
    }
    return whole;
}

bool InstallTransaction::switchRegistration()
{
    if (!addRedegit(m_record.target.text()))
        return false;
    StepHook::reached("registered");
    ShortcutWriter::createShortcuts(m_record.target.text());
    return true;
}

void InstallTransaction::removeMovedAside()
{
    const InstallManifest earlier = InstallManifest::read(aside());
    const QStringList &recorded = earlier.files();
    CommitFiles files;
    for (int i = 0; i < recorded.size(); ++i) {
        if (i == recorded.size() / 2)
            StepHook::reached("half the earlier files removed");
        files.removeFile(aside(), recorded.at(i));
    }
    files.removeFile(aside(), InstallManifest::FileName);
    files.removeEmptyFolders(aside());
    files.removeEmptyFolders(staging());
}

void InstallTransaction::removeEarlierElsewhere()
{
    // Only while its folder still holds a record of it: run again after a
    // kill, the removal must not take a folder it already emptied for one
    // from before there were manifests.
    const WindowsPath elsewhere = m_record.earlierElsewhere;
    if (!elsewhere.isEmpty()
        && (InstallManifest::read(QDir::cleanPath(elsewhere.local())).isRecorded()
            || QFileInfo::exists(Product::programIn(elsewhere).local()))) {
        DeleteDirectoryThread(elsewhere.text()).removeReplacedInstallation([] {
            StepHook::reached("half the earlier installation removed");
        });
    }
}

InstallOutcome InstallTransaction::failBeforeCommit(InstallOutcome cause, const QString &what)
{
    if (!what.isEmpty())
        WRITE_LOG("%s", what.toUtf8().constData());
    rollBack();
    return cause;
}

// Before the commit: nothing of the run stays, and the earlier installation
// was never touched.
void InstallTransaction::rollBack()
{
    StagedInstallation(staging(), target()).remove();
    if (!aside().isEmpty()) {
        CommitFiles files;
        files.removeFile(aside(), InstallManifest::FileName);
        files.removeEmptyFolders(aside());
    }
    removeMadeLevels();
    TransactionRecord::remove();
}

void InstallTransaction::removeMadeLevels()
{
    QString folder = target();
    CommitFiles files;
    for (int level = 0; level < m_record.createdLevels; ++level) {
        const QFileInfo info(folder);
        if (!files.removeEmptyFolder(info.path(), info.fileName()))
            return;
        folder = info.path();
    }
}
