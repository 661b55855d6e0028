#include "removal/DeleteDirectoryThread.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace {

const QString VirtualCameraLibrary = QStringLiteral("bin\\32bit\\CVNCam.dll");
const QString PluginList = QStringLiteral("plugin.ini");
const QStringList PluginFiles = { QStringLiteral("/ad_init.png"), QStringLiteral("/DSPAdvertPlugin.dll") };

// The folder as this machine's file calls take it; without the separator a
// trailing one leaves, a link is seen as a link.
QString localFolder(const WindowsPath &folder)
{
    return QDir::cleanPath(folder.local());
}

} // namespace

DeleteDirectoryThread::DeleteDirectoryThread(QObject *parent)
    : QObject(parent)
{
    m_currentAppPath = getOldInstallPath();
    DEBUG_LINE << m_currentAppPath;
    m_folderList = QStringList{ QStringLiteral("bin"), QStringLiteral("data"), QStringLiteral("obs-plugins"),
                                QStringLiteral("fonts"), QStringLiteral("VirtualCamera"), QStringLiteral("scene") };
    m_fileList = QStringList{ QStringLiteral("CorvaneLiteUp.exe"), Product::Uninstaller };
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
    return !m_currentAppPath.isEmpty() && !SafeRemove::isRoot(installFolder())
           && !SafeRemove::isLink(QFileInfo(localFolder(installFolder())));
}

WindowsPath DeleteDirectoryThread::installFolder() const
{
    return WindowsPath(m_currentAppPath);
}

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

    const QString library = (installFolder() / VirtualCameraLibrary).native();
    DEBUG_LINE << library;

    // regsvr32 is a Windows program: it gets the library in Windows form.
    QProcess regsvr32;
    Platform::setUpProgram(regsvr32, WindowsPath(QStringLiteral("regsvr32")),
                           { library, QStringLiteral("/u"), QStringLiteral("/s") });
    DEBUG_LINE << QStringLiteral("regsvr32 \"%1\" /u /s").arg(library);
    if (regsvr32.startDetached())
        DEBUG_LINE << "regsvr32 #1 succeeded: ";
    else
        DEBUG_LINE << "regsvr32 #1 failed: " << regsvr32.errorString();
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
    QFile list((installFolder() / PluginList).local());
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;

    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QString folder = lines.readLine();
        if (folder.isEmpty())
            continue; // names no folder; the files would be looked for at a root
        for (const QString &name : PluginFiles) {
            const QString file = WindowsPath(folder + name).local();
            if (QFileInfo::exists(file))
                DEBUG_LINE << SafeRemove::removeFile(file);
        }
    }
}

bool DeleteDirectoryThread::deleteFilesAndFolders()
{
    if (m_currentAppPath.isEmpty())
        return false;
    if (SafeRemove::isRoot(installFolder())) {
        DEBUG_LINE << "refusing a drive or file-system root:" << m_currentAppPath;
        return false;
    }
    WRITE_LOG("folderDir = %s", m_currentAppPath.toUtf8().constData());
    deleteInstalledItems(installFolder());
    return true;
}

void DeleteDirectoryThread::deleteInstalledItems(const WindowsPath &folder)
{
    // A folder that is a link loses only the link, never its target's contents.
    const QFileInfo folderInfo(localFolder(folder));
    const bool folderIsLink = SafeRemove::isLink(folderInfo);

    if (!folderIsLink) {
        const QDir inside(folderInfo.filePath());
        for (const QString &name : qAsConst(m_folderList))
            DeleteDirectory(QFileInfo(inside.filePath(name)));
        for (const QString &name : qAsConst(m_fileList))
            SafeRemove::removeFile(inside.filePath(name));
        SafeRemove::removeFile(inside.filePath(Product::RuntimeInstaller));
    }

    for (const WindowsPath &shortcut :
         { Product::desktopShortcut(), Product::startMenuShortcut(), Product::startMenuUninstallShortcut() })
        SafeRemove::removeFile(shortcut.local());
    DeleteDirectory(Product::startMenuFolder());

    // No marker here: the emptied installation folder goes together with the
    // parents it leaves empty; anything left inside keeps it, silently.
    if (folderIsLink)
        SafeRemove::removeLink(folderInfo.filePath());
    else
        QDir().rmpath(folderInfo.filePath());
}

void DeleteDirectoryThread::deleteUninstallEntry()
{
    // The URL-protocol key stays: only the uninstall entry is this removal's.
    RegistryKey entry(Product::UninstallKey);
    entry.clear();
}
