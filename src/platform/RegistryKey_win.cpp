#include "platform/RegistryKey.h"

#include <windows.h>

// The real registry, through QSettings in NativeFormat on the key itself.
//
// QSettings creates the key it is opened on, even just to read it; the
// settings object is therefore made only for a write, or for a read of a key
// that exists, so that looking for an earlier installation leaves no empty
// uninstall entry behind.

namespace {

// RegOpenKeyEx wants the hive's handle and the path below it apart.
bool keyExists(const QString &keyPath)
{
    static const struct { const char *name; HKEY handle; } hives[] = {
        { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE }, { "HKLM", HKEY_LOCAL_MACHINE },
        { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },   { "HKCU", HKEY_CURRENT_USER },
        { "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT },   { "HKCR", HKEY_CLASSES_ROOT },
        { "HKEY_USERS", HKEY_USERS },
        { "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG },
    };
    QString path = keyPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString hiveName = path.section(QLatin1Char('\\'), 0, 0);
    const QString subKey = path.section(QLatin1Char('\\'), 1);
    for (const auto &hive : hives) {
        if (hiveName.compare(QLatin1String(hive.name), Qt::CaseInsensitive) != 0)
            continue;
        HKEY handle = nullptr;
        if (RegOpenKeyExW(hive.handle, reinterpret_cast<const wchar_t *>(subKey.utf16()), 0, KEY_READ, &handle)
            != ERROR_SUCCESS)
            return false;
        RegCloseKey(handle);
        return true;
    }
    return false;
}

} // namespace

RegistryKey::RegistryKey(const QString &keyPath)
    : m_keyPath(keyPath)
{
}

QString RegistryKey::settingsKey(const QString &name) const
{
    // QSettings reaches a key's unnamed default value as ".".
    return name.isEmpty() ? QStringLiteral(".") : name;
}

QString RegistryKey::value(const QString &name) const
{
    if (m_settings)
        return m_settings->value(settingsKey(name)).toString();
    if (!keyExists(m_keyPath))
        return QString();
    return QSettings(m_keyPath, QSettings::NativeFormat).value(settingsKey(name)).toString();
}

void RegistryKey::setValue(const QString &name, const QString &data)
{
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(m_keyPath, QSettings::NativeFormat);
    m_settings->setValue(settingsKey(name), data);
}

void RegistryKey::clear()
{
    if (!m_settings) {
        if (!keyExists(m_keyPath))
            return;
        m_settings = std::make_unique<QSettings>(m_keyPath, QSettings::NativeFormat);
    }
    // QSettings deletes the emptied key itself when it is destroyed; do it
    // now rather than when this object goes.
    m_settings->clear();
    m_settings.reset();
}

void RegistryKey::sync()
{
    if (m_settings)
        m_settings->sync();
}
