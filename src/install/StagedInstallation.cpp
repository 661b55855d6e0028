#include "install/StagedInstallation.h"

#include "extract/TavioJlCompress.h"
#include "install/CommitFiles.h"
#include "install/StepHook.h"
#include "log/Log.h"
#include "manifest/InstallManifest.h"
#include "manifest/ManifestJournal.h"
#include "payload/PayloadListing.h"
#include "platform/NewFile.h"

#include <QDir>
#include <QFileInfo>

StagedInstallation::StagedInstallation(const QString &staging, const QString &target)
    : m_staging(QDir::cleanPath(staging))
    , m_target(QDir::cleanPath(target))
{
}

bool StagedInstallation::extract(const QString &archive, Tavio::ExtractionResult *result)
{
    ManifestJournal journal(m_staging);
    if (!journal.isOpen()) {
        WRITE_LOG("cannot write in %s: %s", logPath(m_staging).constData(), journal.errorText().toUtf8().constData());
        return false;
    }
    const int third = PayloadListing(archive).entries().size() / 3;
    int announced = 0;
    *result = Tavio::JlCompress::extract(archive, m_staging, [&](const QString &path, bool isFolder) {
        if (isFolder)
            journal.noteFolder(path);
        else
            journal.noteFile(path);
        if (++announced == third)
            StepHook::reached("a third staged");
    });
    return true;
}

bool StagedInstallation::writeManifest(const InstallManifest &earlier, int createdLevels)
{
    // Only a complete extraction gets here: everything its journal names is there.
    const InstallManifest staged = InstallManifest::read(m_staging);

    InstallManifest manifest;
    manifest.addCreatedLevels(qMax(createdLevels, earlier.createdLevels()));
    const QDir target(m_target);
    for (const QString &folder : staged.folders()) {
        const bool somebodyElses = QFileInfo(target.filePath(folder)).isDir() && !earlier.folders().contains(folder);
        if (!somebodyElses)
            manifest.addFolder(folder);
    }
    for (const QString &folder : earlier.folders())
        manifest.addFolder(folder);
    // In name order: the threads that wrote them announced them in any.
    QStringList files = staged.files();
    files.sort();
    for (const QString &file : qAsConst(files))
        manifest.addFile(file);

    QString error;
    if (manifest.write(m_staging, &error))
        return true;
    WRITE_LOG("cannot write %s in %s: %s", InstallManifest::FileName.toUtf8().constData(),
              logPath(m_staging).constData(), error.toUtf8().constData());
    return false;
}

// What stands where a staged item goes: nothing, a folder for a folder, or
// a file that the earlier installation recorded (moved aside first) may.
InstallOutcome StagedInstallation::checkTarget(const InstallManifest &earlier, QString *detail) const
{
    const InstallManifest staged = InstallManifest::read(m_staging);
    const QDir target(m_target);
    const QSet<QString> earlierFiles(earlier.files().begin(), earlier.files().end());
    CommitFiles files;
    const auto inTheWay = [&](const QString &relative, bool isFolder) {
        const QFileInfo there(target.filePath(relative));
        if (!there.exists() && !there.isSymLink())
            return InstallOutcome::Installed;
        if (!files.isReachable(m_target, relative))
            return InstallOutcome::NoAccess;
        if (isFolder && files.isRealFolder(there.filePath()))
            return InstallOutcome::Installed;
        if (CommitFiles::isLink(there))
            return InstallOutcome::NoAccess;
        if (earlierFiles.contains(relative))
            return InstallOutcome::Installed;
        if (isFolder)
            return InstallOutcome::FolderNotCreatable;
        return InstallOutcome::InUse; // somebody else's file, or a folder, holds the file's place
    };
    QStringList folders = staged.folders();
    // Every folder of the staging, also those the target has already.
    for (const QString &file : staged.files()) {
        for (QString parent = QFileInfo(file).path(); parent != QLatin1String("."); parent = QFileInfo(parent).path())
            folders.append(parent);
    }
    folders.sort(); // parents first
    for (const QString &folder : qAsConst(folders)) {
        const InstallOutcome outcome = inTheWay(folder, true);
        if (outcome != InstallOutcome::Installed) {
            *detail = folder + QLatin1Char('/');
            return outcome;
        }
    }
    for (const QString &file : staged.files()) {
        const InstallOutcome outcome = inTheWay(file, false);
        if (outcome != InstallOutcome::Installed) {
            *detail = file;
            return outcome;
        }
    }
    return InstallOutcome::Installed;
}

void StagedInstallation::remove() const
{
    CommitFiles files;
    if (!files.isRealFolder(m_staging))
        return;
    // The uninstaller, which may undo a run, carries no payload to check the
    // journal against; the staging folder is the installer's own.
    const InstallManifest staged = InstallManifest::readOwn(m_staging);
    const QStringList &written = staged.files();
    for (int i = 0; i < written.size(); ++i) {
        if (i == written.size() / 2)
            StepHook::reached("half the staging removed");
        files.removeFile(m_staging, written.at(i));
    }
    for (const QString &name : { InstallManifest::FileName, InstallManifest::JournalName })
        files.removeFile(m_staging, name);
    // A run killed while it wrote a file left it under its temporary name.
    const QStringList folders = QStringList(staged.folders()) << QString();
    for (const QString &folder : folders) {
        const QString path = folder.isEmpty() ? m_staging : m_staging + QLatin1Char('/') + folder;
        for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (NewFile::isLeftover(name))
                files.removeFile(m_staging, folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
        }
    }
    files.removeEmptyFolders(m_staging);
}
