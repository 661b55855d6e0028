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

const QString VirtualCameraLibrary = QStringLiteral("\\bin\\32bit\\CVNCam.dll");
const QString PluginList = QStringLiteral("\\plugin.ini");
const QStringList PluginFiles = { QStringLiteral("/ad_init.png"), QStringLiteral("/DSPAdvertPlugin.dll") };
const QString RuntimeInstaller = QStringLiteral("/vc_redist.x86.exe");

QString hostFolder(const QString &folder)
{
    // Without the separator a trailing one leaves, a link is seen as a link.
    return QDir::cleanPath(Platform::hostPath(folder));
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
    return !m_currentAppPath.isEmpty() && !SafeRemove::isRoot(m_currentAppPath)
           && !SafeRemove::isLink(QFileInfo(hostFolder(m_currentAppPath)));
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

    QString library = m_currentAppPath + VirtualCameraLibrary;
    library.replace(QLatin1Char('/'), QLatin1Char('\\'));
    DEBUG_LINE << library;

    // regsvr32 is a Windows program: it gets the library in Windows form.
    QProcess regsvr32;
    regsvr32.setProgram(QStringLiteral("regsvr32"));
    regsvr32.setArguments({ library, QStringLiteral("/u"), QStringLiteral("/s") });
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
        DeleteDirectory(appData + QLatin1Char('\\') + Product::Name);

    // Without a recorded folder the list would be read from a drive root.
    if (!mayEnterInstallFolder())
        return;
    QFile list(Platform::hostPath(m_currentAppPath + PluginList));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;

    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QString folder = lines.readLine();
        if (folder.isEmpty())
            continue; // names no folder; the files would be looked for at a root
        for (const QString &name : PluginFiles) {
            const QString file = Platform::hostPath(folder + name);
            if (QFileInfo::exists(file))
                DEBUG_LINE << SafeRemove::removeFile(file);
        }
    }
}

bool DeleteDirectoryThread::deleteFilesAndFolders()
{
    if (m_currentAppPath.isEmpty())
        return false;
    if (SafeRemove::isRoot(m_currentAppPath)) {
        DEBUG_LINE << "refusing a drive or file-system root:" << m_currentAppPath;
        return false;
    }
    WRITE_LOG("folderDir = %s", m_currentAppPath.toUtf8().constData());
    deleteInstalledItems(m_currentAppPath);
    return true;
}

void DeleteDirectoryThread::deleteInstalledItems(const QString &folder)
{
    // A folder that is a link loses only the link, never its target's contents.
    const QFileInfo folderInfo(hostFolder(folder));
    const bool folderIsLink = SafeRemove::isLink(folderInfo);

    if (!folderIsLink) {
        for (const QString &name : qAsConst(m_folderList))
            DeleteDirectory(folder + QLatin1Char('/') + name);
        for (const QString &name : qAsConst(m_fileList))
            deleteFile(folder + QLatin1Char('/') + name);
        deleteFile(m_currentAppPath + RuntimeInstaller);
    }

    const QString desktop = systemEnvironmentValue(QStringLiteral("HOMEDRIVE"))
                            + systemEnvironmentValue(QStringLiteral("HOMEPATH")) + QStringLiteral("\\Desktop");
    deleteFile(desktop + QLatin1Char('\\') + Product::ShortcutName);
    deleteFile(Product::StartMenuFolder + QLatin1Char('\\') + Product::ShortcutName);
    deleteFile(Product::StartMenuFolder + QLatin1Char('\\') + Product::UninstallShortcutName);
    DeleteDirectory(Product::StartMenuFolder);

    // No marker here: the emptied installation folder goes together with the
    // parents it leaves empty; anything left inside keeps it, silently.
    if (folderIsLink)
        SafeRemove::removeLink(folderInfo.filePath());
    else
        QDir().rmpath(folderInfo.filePath());
}

void DeleteDirectoryThread::deleteFile(const QString &path)
{
    SafeRemove::removeFile(Platform::hostPath(path));
}

void DeleteDirectoryThread::deleteUninstallEntry()
{
    // The URL-protocol key stays: only the uninstall entry is this removal's.
    RegistryKey entry(Product::UninstallKey);
    entry.clear();
}
