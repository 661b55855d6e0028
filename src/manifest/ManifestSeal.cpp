#include "manifest/ManifestSeal.h"

#include "globalinclude.h"
#include "platform/RegistryKey.h"

#include <QCryptographicHash>

namespace ManifestSeal {

const QString ValueName = QStringLiteral("ManifestSha256");

namespace {

QString digestOf(const QByteArray &manifestText)
{
    return QString::fromLatin1(QCryptographicHash::hash(manifestText, QCryptographicHash::Sha256).toHex());
}

} // namespace

bool store(const QByteArray &manifestText, QString *errorText)
{
    RegistryKey entry(Product::UninstallKey);
    if (entry.setValue(ValueName, digestOf(manifestText)))
        return true;
    *errorText = entry.errorText();
    return false;
}

bool matches(const QByteArray &manifestText)
{
    const QString stored = RegistryKey(Product::UninstallKey).value(ValueName);
    return !stored.isEmpty() && stored.compare(digestOf(manifestText), Qt::CaseInsensitive) == 0;
}

} // namespace ManifestSeal
