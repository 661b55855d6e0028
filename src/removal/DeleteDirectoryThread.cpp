#include "removal/DeleteDirectoryThread.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/PrivateFolder.h"
#include "platform/RegistryKey.h"
#include "platform/RunningProgram.h"
#include "manifest/InstallManifest.h"
#include "payload/PayloadListing.h"
#include "platform/NewFile.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <climits>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace {

const QString VirtualCameraLibrary = QStringLiteral("bin\\32bit\\CVNCam.dll");
const QString PluginList = QStringLiteral("plugin.ini");
const QStringList PluginFiles = { QStringLiteral("ad_init.png"), QStringLiteral("DSPAdvertPlugin.dll") };
constexpr int RegisterWait = 5000;    // ms, each for regsvr32 to start and to finish
constexpr int EmptyFolderWait = 2000; // ms for a program looking into an emptied folder to let go
constexpr qint64 MaxPluginListSize = 1024 * 1024;

// The subfolders and root files of an installation made before there were manifests.
const QStringList ProductFolders = { QStringLiteral("bin"),   QStringLiteral("data"),          QStringLiteral("obs-plugins"),
                                     QStringLiteral("fonts"), QStringLiteral("VirtualCamera"), QStringLiteral("scene") };
const QStringList ProductFiles = { Product::Updater, Product::Uninstaller };

// The folder as this machine's file calls take it; without the separator a
// trailing one leaves, a link is seen as a link.
QString localFolder(const WindowsPath &folder)
{
    return QDir::cleanPath(folder.local());
}

} // namespace

DeleteDirectoryThread::DeleteDirectoryThread(QObject *parent)
    : DeleteDirectoryThread(getOldInstallPath(), parent)
{
}

DeleteDirectoryThread::DeleteDirectoryThread(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_fileList(ProductFiles)
    , m_folderList(ProductFolders)
    , m_currentAppPath(folder)
{
    DEBUG_LINE << m_currentAppPath;
}

void DeleteDirectoryThread::removeReplacedInstallation(const std::function<void()> &halfWay)
{
    uninstallDirectShowVCam();
    deletePluginDlls();
    if (!mayEnterInstallFolder())
        return;
    WRITE_LOG("removing the replaced installation in %s", m_currentAppPath.toUtf8().constData());
    const QString local = localFolder(installFolder());
    OpenFolder opened = SafeRemove::open(local);
    if (!opened.isOpen() || opened.linkInTheWay())
        return;
    const InstallManifest manifest = recordedItems(local);
    deleteRecordedItems(opened, manifest, halfWay);
    // Windows removes a folder only once nothing holds it open.
    opened = OpenFolder();
    removeInstallFolder(local, manifest);
}

void DeleteDirectoryThread::doTheDeleteAction()
{
    uninstallDirectShowVCam();
    deletePluginDlls();
    if (deleteFilesAndFolders()) {
        deleteUninstallEntry();
        DEBUG_LINE << true;
        emit delStatusSignal(true);
    } else {
        DEBUG_LINE << false;
        emit delStatusSignal(false);
    }
}

// Nothing inside the recorded folder is read, run or deleted when it is a
// drive root (its "bin" or "data" are the user's own) or a link or junction
// (its target may be anything, system folders included).
bool DeleteDirectoryThread::mayEnterInstallFolder() const
{
    return isUsableFolder() && OpenFolder::open(localFolder(installFolder())).isOpen();
}

// A relative or drive-relative folder ("Product", "D:x") would be taken
// from wherever the installer happens to run; like a root, it names no
// installation of ours.
bool DeleteDirectoryThread::isUsableFolder() const
{
    return installFolder().isAbsolute() && !SafeRemove::isRoot(installFolder());
}

WindowsPath DeleteDirectoryThread::installFolder() const
{
    return WindowsPath(m_currentAppPath);
}

// regsvr32 loads the library and runs its code with administrator rights.
// The installation folder may be the user's to change (a folder of D:\):
// the library is copied through the folder held open into a folder only
// administrators can change, and the copy is what regsvr32 loads.
void DeleteDirectoryThread::uninstallDirectShowVCam()
{
    if (m_currentAppPath.isEmpty()) {
        DEBUG_LINE << "Can't find m_currentAppPath!";
        return;
    }
    if (!mayEnterInstallFolder()) {
        DEBUG_LINE << "not entering" << m_currentAppPath;
        return;
    }
    const QFileInfo library(QString(VirtualCameraLibrary).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const OpenFolder libraryFolder = SafeRemove::open(localFolder(installFolder())).folderAt(library.path());
    if (libraryFolder.status(library.fileName()).kind != OpenFolder::Kind::File)
        return;
    PrivateFolder privateFolder(library.completeBaseName() + QLatin1Char('-'));
    if (!privateFolder.isOpen() || !libraryFolder.copy(library.fileName(), privateFolder.opened(), library.fileName())) {
        WRITE_LOG("cannot copy %s to unregister it: %s", logPath(libraryFolder.filePath(library.fileName())).constData(),
                  libraryFolder.errorText().toUtf8().constData());
        return;
    }
    // Still read by regsvr32 when it has not ended.
    if (!unregister(WindowsPath::fromLocal(privateFolder.filePath(library.fileName())).native()))
        privateFolder.keepUntilRestart();
}

// True once regsvr32 has ended, or never started.
bool DeleteDirectoryThread::unregister(const QString &library)
{
    // regsvr32 is a Windows program: it gets the library in Windows form.
    auto *regsvr32 = new QProcess;
    Platform::setUpProgram(*regsvr32, WindowsPath(QStringLiteral("regsvr32")),
                           { library, QStringLiteral("/u"), QStringLiteral("/s") });
    DEBUG_LINE << QStringLiteral("regsvr32 \"%1\" /u /s").arg(library);
    regsvr32->start();
    if (!regsvr32->waitForStarted(RegisterWait)) {
        DEBUG_LINE << "regsvr32 #1 failed: " << regsvr32->errorString();
        delete regsvr32;
        return true;
    }
    DEBUG_LINE << "regsvr32 #1 succeeded: ";
    if (Platform::waitOrLeaveRunning(regsvr32, RegisterWait))
        return true;
    WRITE_LOG("regsvr32 still running after %d ms", RegisterWait);
    return false;
}

void DeleteDirectoryThread::deletePluginDlls()
{
    // An unset APPDATA would turn the per-user folder into a folder of the
    // drive root, which may be anybody's.
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    if (!appData.isEmpty())
        DeleteDirectory(WindowsPath(appData) / Product::Name);

    // Without a recorded folder the list would be read from a drive root.
    if (!mayEnterInstallFolder())
        return;
    // A plain file of the folder held open, never what a link there leads
    // to; and what it says stays out of the log, which its user reads.
    const OpenFolder installation = SafeRemove::open(localFolder(installFolder()));
    if (installation.status(PluginList).kind != OpenFolder::Kind::File)
        return;
    QTextStream lines(installation.readAll(PluginList, MaxPluginListSize));
    while (!lines.atEnd()) {
        const QString folder = lines.readLine();
        if (folder.isEmpty())
            continue; // names no folder; the files would be looked for at a root
        QString relative;
        if (!isInsideInstallFolder(WindowsPath(folder), &relative)) {
            WRITE_LOG("%s: ignoring a line naming a folder outside the installation", PluginList.toUtf8().constData());
            continue;
        }
        const OpenFolder plugins = installation.folderAt(relative);
        if (plugins.linkInTheWay())
            WRITE_LOG("not following %s", logPath(plugins.path()).constData());
        for (const QString &name : PluginFiles) {
            if (plugins.isOpen() && plugins.status(name).kind != OpenFolder::Kind::Missing)
                DEBUG_LINE << SafeRemove::removeFile(plugins, name);
        }
    }
}

// The plug-in list lies in the installation folder, which its user may
// write: a line of it must not lead this administrator's removal to
// another folder (the system's, say), by a path or by "..". relative gets
// the folder's path below the installation folder, empty for that folder
// itself.
bool DeleteDirectoryThread::isInsideInstallFolder(const WindowsPath &folder, QString *relative) const
{
    if (!folder.isAbsolute())
        return false;
    *relative = QDir(localFolder(installFolder())).relativeFilePath(localFolder(folder));
    if (*relative == QLatin1String("."))
        relative->clear();
    return *relative != QLatin1String("..") && !relative->startsWith(QLatin1String("../"))
           && QDir::isRelativePath(*relative);
}

bool DeleteDirectoryThread::deleteFilesAndFolders()
{
    if (m_currentAppPath.isEmpty())
        return false;
    if (!isUsableFolder()) {
        DEBUG_LINE << "refusing a root or relative folder:" << m_currentAppPath;
        return false;
    }
    WRITE_LOG("folderDir = %s", m_currentAppPath.toUtf8().constData());
    deleteInstalledItems(installFolder());
    return true;
}

void DeleteDirectoryThread::deleteInstalledItems(const WindowsPath &folder)
{
    // A folder that is a link loses only the link, never its target's contents.
    const QString local = localFolder(folder);
    OpenFolder opened = SafeRemove::open(local);
    const bool folderIsLink = opened.linkInTheWay() && opened.path() == local;
    const bool entered = opened.isOpen();

    InstallManifest manifest;
    if (entered) {
        manifest = recordedItems(local);
        deleteRecordedItems(opened, manifest);
    }
    // Windows removes a folder only once nothing holds it open.
    opened = OpenFolder();

    for (const WindowsPath &shortcut :
         { Product::desktopShortcut(), Product::startMenuShortcut(), Product::startMenuUninstallShortcut() })
        SafeRemove::removeFile(shortcut.local());
    DeleteDirectory(Product::startMenuFolder());

    if (folderIsLink)
        SafeRemove::removeFile(local);
    else if (entered)
        removeInstallFolder(local, manifest);
}

// What the installation in the folder wrote, as its sealed manifest records
// it. An installation made before there were manifests, or whose manifest
// does not match its seal, gets the embedded payload's entries below the
// product's own subfolders, and its root files: never a whole folder, which
// may hold the user's own files.
InstallManifest DeleteDirectoryThread::recordedItems(const QString &localFolder)
{
    InstallManifest manifest = InstallManifest::read(localFolder);
    if (manifest.isSealed())
        return manifest;

    for (const QString &name : ProductFolders)
        manifest.addFolder(name);
    for (const QString &entry : PayloadListing(Product::Payload).names()) {
        const QString subfolder = entry.section(QLatin1Char('/'), 0, 0);
        if (!ProductFolders.contains(subfolder) || !entry.contains(QLatin1Char('/')))
            continue;
        if (entry.endsWith(QLatin1Char('/')))
            manifest.addFolder(entry.chopped(1));
        else
            manifest.addFile(entry);
    }
    for (const QString &name : ProductFiles)
        manifest.addFile(name);
    manifest.addFile(Product::RuntimeInstaller);
    return manifest;
}

// Exactly the recorded files, then the recorded folders that are left empty,
// deepest first, each by its name in its folder opened from the installation
// folder: nothing is entered or deleted through a link or mount point.
void DeleteDirectoryThread::deleteRecordedItems(const OpenFolder &folder, const InstallManifest &manifest,
                                                const std::function<void()> &halfWay)
{
    const auto parentOf = [&folder](const QString &relative) {
        const OpenFolder parent = folder.folderAt(relative.section(QLatin1Char('/'), 0, -2));
        if (parent.linkInTheWay())
            WRITE_LOG("not following %s", logPath(parent.path()).constData());
        return parent;
    };
    const auto nameOf = [](const QString &relative) { return relative.section(QLatin1Char('/'), -1); };
    const QStringList &files = manifest.files();
    for (int i = 0; i < files.size(); ++i) {
        if (i == files.size() / 2 && halfWay)
            halfWay();
        SafeRemove::removeFile(parentOf(files.at(i)), nameOf(files.at(i)));
    }

    // A run killed between writing a file and renaming it into place left
    // the file under its temporary name.
    const QStringList leftoverFolders = QStringList(manifest.folders()) << QString();
    for (const QString &subfolder : leftoverFolders) {
        const OpenFolder opened = folder.folderAt(subfolder);
        for (const QString &name : opened.entries()) {
            if (NewFile::isLeftover(name))
                opened.removeFile(name);
        }
    }

    QStringList folders = manifest.folders();
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
    for (const QString &subfolder : qAsConst(folders)) {
        // A folder of ours that is a link now was put there by someone else:
        // it stays, and so does what it leads to.
        const OpenFolder parent = parentOf(subfolder);
        if (parent.status(nameOf(subfolder)).kind == OpenFolder::Kind::Folder)
            parent.removeFolder(nameOf(subfolder)); // only when empty
    }

    for (const QString &name : { InstallManifest::FileName, InstallManifest::JournalName })
        folder.removeFile(name);
}

// The installation folder goes once it is empty, and with it the parents
// that the installation made. Without a manifest nobody knows which those
// were; the emptied folder then goes with every parent it leaves empty.
void DeleteDirectoryThread::removeInstallFolder(const QString &localFolder, const InstallManifest &manifest)
{
    const int levels = manifest.isRecorded() ? manifest.createdLevels() : INT_MAX;
    QDir folder(QDir::cleanPath(localFolder));
    const auto isDrive = [](const QDir &dir) { return dir.isRoot() || SafeRemove::isRoot(WindowsPath::fromLocal(dir.absolutePath())); };
    for (int level = 0; level < levels && !isDrive(folder); ++level) {
        if (!removeEmptyLevel(folder.absolutePath()) || !folder.cdUp())
            return;
    }
}

// Windows does not remove a folder that another program is looking into at
// that moment (Explorer, a virus scanner): an empty one is tried again for a
// little while.
bool DeleteDirectoryThread::removeEmptyLevel(const QString &localPath)
{
    const QDeadlineTimer deadline(EmptyFolderWait);
    for (;;) {
        if (SafeRemove::removeEmptyFolder(localPath))
            return true;
        const QDir folder(localPath);
        if (deadline.hasExpired() || !folder.exists()
            || !folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return false;
        QThread::msleep(50);
    }
}

void DeleteDirectoryThread::deleteUninstallEntry()
{
    // The URL-protocol key stays: only the uninstall entry is this removal's.
    RegistryKey entry(Product::UninstallKey);
    entry.clear();
}
