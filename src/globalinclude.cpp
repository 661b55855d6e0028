#include "globalinclude.h"

#include "platform/RegistryKey.h"

#include <QProcessEnvironment>

QString systemEnvironmentValue(const QString &name)
{
    return QProcessEnvironment::systemEnvironment().value(name);
}

QString getOldInstallPath()
{
    const QString uninstallString = RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"));
    const int slash = uninstallString.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? uninstallString : uninstallString.left(slash);
}
