#include "platform/RegistryKey.h"

RegistryKey::RegistryKey(const QString &keyPath)
    : m_settings(std::make_unique<QSettings>(keyPath, QSettings::NativeFormat))
{
}

QString RegistryKey::settingsKey(const QString &name) const
{
    // QSettings reaches a key's unnamed default value as ".".
    return name.isEmpty() ? QStringLiteral(".") : name;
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
    m_settings->clear();
}

void RegistryKey::sync()
{
    m_settings->sync();
}
