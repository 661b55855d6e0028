#include "install/StartupCleanup.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/WindowsPath.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"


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

    const QString localData = withSlashes(appData + QStringLiteral("\\..\\Local\\") + Product::LocalDataFolder);
    const QString browserConfig =
        withSlashes(appData + QLatin1Char('\\') + Product::Brand + QStringLiteral("\\plugin_config\\quenad-browser"));
    DEBUG_LINE << "del cookie -->" << localData;
    DEBUG_LINE << "del cookie -->" << browserConfig;

    // Any user can put a link or junction in these folders; the cleanup never
    // goes through one (it would reach another user's data), only removes one
    // standing where the folder or file itself should be.
    DEBUG_LINE << DeleteDirectory(WindowsPath(localData), true);
    DEBUG_LINE << DeleteDirectory(WindowsPath(browserConfig), true);

    const WindowsPath guidance(appData + QLatin1Char('\\') + Product::Brand + QStringLiteral("\\GuidanceLite"));
    DEBUG_LINE << guidance;
    SafeRemove::removeFile(guidance.local());
}
