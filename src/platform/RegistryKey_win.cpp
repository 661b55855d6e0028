#include "platform/RegistryKey.h"

RegistryKey::RegistryKey(const QString &keyPath)
    : m_keyPath(keyPath)
    , m_settings(std::make_unique<QSettings>(keyPath, QSettings::NativeFormat))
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
    // QSettings::clear() empties the key and deletes it only when the
    // settings object goes; a fresh object opens the key again, should it be
    // written to afterwards.
    m_settings->clear();
    m_settings = std::make_unique<QSettings>(m_keyPath, QSettings::NativeFormat);
}

void RegistryKey::sync()
{
    m_settings->sync();
}
