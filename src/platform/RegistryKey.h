#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// One registry key opened by its full path, such as
// "HKEY_CLASSES_ROOT\CorvaneLite\shell\open\command". Missing keys are
// created on the first write. An empty value name means the key's default
// value. On Windows this is QSettings in NativeFormat on the key; elsewhere
// every key lives in one INI file in the system root.
class RegistryKey
{
public:
    explicit RegistryKey(const QString &keyPath);

    // The string data of a value; an empty string when it is missing.
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &data);

    // All values and subkeys go, and the key itself is gone afterwards.
    void clear();

    // Writes pending changes through; also done when the key is destroyed.
    void sync();

private:
    QString settingsKey(const QString &name) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_prefix; // where the key's values live inside m_settings
};
