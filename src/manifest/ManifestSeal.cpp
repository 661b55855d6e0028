#include "manifest/ManifestSeal.h"

#include "globalinclude.h"
#include "platform/RegistryKey.h"

#include <QCryptographicHash>
#include <QStringList>

namespace ManifestSeal {

const QString ValueName = QStringLiteral("ManifestSha256");

namespace {

// An upgrade writes the new manifest while the earlier one is still the
// registered installation's, and may be ended and undone at any moment: the
// last few manifests written all stay good.
constexpr int Kept = 4;

QString digestOf(const QByteArray &manifestText)
{
    return QString::fromLatin1(QCryptographicHash::hash(manifestText, QCryptographicHash::Sha256).toHex());
}

QStringList storedDigests()
{
    return RegistryKey(Product::UninstallKey).value(ValueName).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

bool store(const QByteArray &manifestText, const QByteArray &registeredText, QString *errorText)
{
    QStringList digests = storedDigests();
    digests.removeAll(digestOf(manifestText));
    digests.prepend(digestOf(manifestText));
    QStringList kept = digests.mid(0, Kept);
    const QString registered = digestOf(registeredText);
    if (!kept.contains(registered) && digests.contains(registered))
        kept.append(registered);
    RegistryKey entry(Product::UninstallKey);
    if (entry.setValue(ValueName, kept.join(QLatin1Char(' '))))
        return true;
    *errorText = entry.errorText();
    return false;
}

bool matches(const QByteArray &manifestText)
{
    return storedDigests().contains(digestOf(manifestText));
}

} // namespace ManifestSeal
