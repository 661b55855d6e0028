#include "platform/RegistryKey.h"

#include "platform/Platform.h"

// The emulated registry: one INI file in the system root, a group per key.
// QSettings locks the file and merges on save, so concurrent writers keep
// each other's values, and its atomic save survives a writer that dies.

RegistryKey::RegistryKey(const QString &keyPath)
    : m_settings(std::make_unique<QSettings>(Platform::systemRoot() + QStringLiteral("/registry.ini"),
                                             QSettings::IniFormat))
{
    // QSettings would keep a backslash inside a group name as a literal
    // character; key paths compare without regard to case, as on Windows.
    QString group = keyPath.toLower();
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_prefix = group + QLatin1Char('/');
    m_settings->setIniCodec("UTF-8");
}

QString RegistryKey::settingsKey(const QString &name) const
{
    return m_prefix + (name.isEmpty() ? QStringLiteral("@default") : name.toLower());
}

QString RegistryKey::value(const QString &name) const
{
    return m_settings->value(settingsKey(name)).toString();
}

void RegistryKey::setValue(const QString &name, const QString &data)
{
    m_settings->setValue(settingsKey(name), data);
}

void RegistryKey::clear()
{
    m_settings->remove(m_prefix.chopped(1));
}

void RegistryKey::sync()
{
    m_settings->sync();
}
