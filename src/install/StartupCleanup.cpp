#include "install/StartupCleanup.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/WindowsPath.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"

#include <QFile>

namespace {

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

void StartupCleanup::delWebCookie()
{
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    DEBUG_LINE << "============================";
    // Without it the paths below would name folders at the root of the drive.
    if (appData.isEmpty()) {
        DEBUG_LINE << "APPDATA is not set, nothing to clean";
        return;
    }

    const QString localData = withSlashes(appData + QStringLiteral("\\..\\Local\\CorvaneLite32"));
    const QString browserConfig =
        withSlashes(appData + QStringLiteral("\\Corvane") + QStringLiteral("\\plugin_config\\quenad-browser"));
    DEBUG_LINE << "del cookie -->" << localData;
    DEBUG_LINE << "del cookie -->" << browserConfig;

    // Any user can put a link or junction in these folders; the cleanup never
    // goes through one (it would reach another user's data), only removes one
    // standing where the folder or file itself should be.
    const WindowsPath localAppData(withSlashes(appData + QStringLiteral("\\..\\Local")));
    DEBUG_LINE << cleanWithoutLinks(localAppData, WindowsPath(localData));
    DEBUG_LINE << cleanWithoutLinks(WindowsPath(appData), WindowsPath(browserConfig));

    const WindowsPath guidance(appData + QStringLiteral("\\Corvane\\GuidanceLite"));
    DEBUG_LINE << guidance;
    if (!linkOnTheWay(WindowsPath(appData), guidance))
        QFile::remove(guidance.local());
}

bool StartupCleanup::cleanWithoutLinks(const WindowsPath &base, const WindowsPath &folder)
{
    if (linkOnTheWay(base, folder))
        return false;
    return DeleteDirectory(folder, true);
}

// Says so in the log when there is one.
bool StartupCleanup::linkOnTheWay(const WindowsPath &base, const WindowsPath &path)
{
    const QString link = SafeRemove::linkOnTheWay(base.local(), path.local());
    if (!link.isEmpty())
        WRITE_LOG("not following %s", logPath(link).constData());
    return !link.isEmpty();
}
