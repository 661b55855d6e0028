#include "uninstall/Uninstallation.h"

#include "globalinclude.h"
#include "install/OffLineTask.h"
#include "install/RunLock.h"
#include "install/StartupCleanup.h"
#include "log/Log.h"
#include "platform/RegistryKey.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString DataFolder = Product::Brand; // below APPDATA, made by the installation

} // namespace

Uninstallation::Uninstallation(const QString &leftToCaller)
    : m_leftToCaller(leftToCaller)
{
}

ExitCode Uninstallation::run()
{
    // An installation run under way in another program is waited for.
    RunLock runs;
    runs.lock();
    const QString folder = getOldInstallPath();
    if (folder.isEmpty()) {
        WRITE_LOG("uninstall: no installation is recorded");
        return ExitCode::NotInstalled;
    }
    WRITE_LOG("uninstall: %s", folder.toUtf8().constData());
    m_localFolder = QDir::cleanPath(WindowsPath(folder).local());
    m_manifest = InstallManifest::read(m_localFolder);

    bool removed = false;
    runUnInstall([&removed](bool succeeded) { removed = succeeded; });
    if (!removed)
        return ExitCode::NotInstalled; // a folder the remover refuses to enter

    const bool protocolRemoved = removeProtocol();
    removeRuntimeInstallerCopy();
    StartupCleanup::delWebCookie();

    if (recordedFileStayed())
        return ExitCode::InUse;
    const bool entryRemoved = RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")).isEmpty();
    return protocolRemoved && entryRemoved ? ExitCode::Success : ExitCode::NoAccess;
}

// The remover leaves the URL protocol to the installation that replaces it.
bool Uninstallation::removeProtocol()
{
    RegistryKey protocol(Product::ProtocolKey);
    if (protocol.clear())
        return true;
    WRITE_LOG("cannot remove %s: %s", Product::ProtocolKey.toUtf8().constData(),
              protocol.errorText().toUtf8().constData());
    return false;
}

// The folder goes only when nothing else is left in it: it is the product's
// per-user data folder too.
void Uninstallation::removeRuntimeInstallerCopy()
{
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    if (appData.isEmpty())
        return;
    const QString folder = (WindowsPath(appData) / DataFolder).local();
    SafeRemove::removeFile(QDir(folder).filePath(Product::RuntimeInstaller));
    SafeRemove::removeEmptyFolder(folder);
}

bool Uninstallation::recordedFileStayed() const
{
    const QDir folder(m_localFolder);
    for (const QString &file : m_manifest.files()) {
        const QString path = folder.filePath(file);
        if (!QFileInfo::exists(path) || (!m_leftToCaller.isEmpty() && QFileInfo(path) == QFileInfo(m_leftToCaller)))
            continue;
        WRITE_LOG("uninstall: %s stayed", logPath(path).constData());
        return true;
    }
    return false;
}
