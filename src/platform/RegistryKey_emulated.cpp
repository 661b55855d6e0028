#include "platform/RegistryKey.h"

#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryFile>

// The emulated registry: one INI file in the system root, the key path as the
// group ("HKEY_CLASSES_ROOT/Product/shell"), a value as a key of that
// group, the default value as ".". QSettings would keep a backslash inside a
// group name as a literal character, hence "/" between the key names.

namespace {

const QString DefaultValueName = QStringLiteral(".");

// The name as it is already stored, when one matches without regard to case
// (Windows compares registry names that way); else the name as given.
QString storedSpelling(const QStringList &storedNames, const QString &name)
{
    for (const QString &stored : storedNames) {
        if (stored.compare(name, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return name;
}

// Why the registry file cannot be written, asked by opening it (or, when it
// does not exist yet, a file beside it) for writing; empty when it can.
QString writeError(const QString &fileName)
{
    QFile file(fileName);
    if (file.exists()) {
        if (file.open(QIODevice::ReadWrite))
            return QString();
        return file.errorString();
    }
    QTemporaryFile probe(fileName);
    return probe.open() ? QString() : probe.errorString();
}

} // namespace

RegistryKey::RegistryKey(const QString &keyPath)
    : m_keyPath(keyPath)
    , m_settings(std::make_unique<QSettings>(Platform::systemRoot() + QStringLiteral("/registry.ini"),
                                             QSettings::IniFormat))
{
    m_settings->setIniCodec("UTF-8");

    const QStringList names = QString(keyPath).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                  .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        m_settings->beginGroup(m_group);
        const QString stored = storedSpelling(m_settings->childGroups(), name);
        m_settings->endGroup();
        m_group += (m_group.isEmpty() ? QString() : QStringLiteral("/")) + stored;
    }
}

QString RegistryKey::settingsKey(const QString &name) const
{
    if (name.isEmpty() || name == DefaultValueName || name == QLatin1String("Default"))
        return m_group + QLatin1Char('/') + DefaultValueName;

    m_settings->beginGroup(m_group);
    const QString stored = storedSpelling(m_settings->childKeys(), name);
    m_settings->endGroup();
    return m_group + QLatin1Char('/') + stored;
}

QString RegistryKey::value(const QString &name) const
{
    if (m_group.isEmpty())
        return QString();
    return m_settings->value(settingsKey(name)).toString();
}

bool RegistryKey::setValue(const QString &name, const QString &data)
{
    if (m_group.isEmpty()) {
        m_errorText = QStringLiteral("no such key: %1").arg(m_keyPath);
        return false;
    }
    // Written through at once, as the real registry does: another process
    // sees the value as soon as this returns.
    m_settings->setValue(settingsKey(name), data);
    return synced();
}

bool RegistryKey::clear()
{
    if (m_group.isEmpty())
        return false; // never the whole registry
    // Value by value: QSettings::remove() on the group itself would also
    // take a value of the parent key that has the key's name.
    m_settings->beginGroup(m_group);
    const QStringList entries = m_settings->allKeys();
    for (const QString &entry : entries)
        m_settings->remove(entry);
    m_settings->endGroup();
    return synced();
}

// QSettings tells only that the file could not be written; the file itself
// tells why.
bool RegistryKey::synced()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    m_errorText = writeError(m_settings->fileName());
    return false;
}

bool RegistryKey::canWrite() const
{
    m_errorText = writeError(m_settings->fileName());
    return m_errorText.isEmpty();
}

void RegistryKey::sync()
{
    m_settings->sync();
}
