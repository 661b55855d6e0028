#include "platform/RegistryKey.h"

#include <windows.h>

// The real registry, through QSettings in NativeFormat on the key itself.
//
// QSettings creates the key it is opened on, even just to read it; the
// settings object is therefore made only for a write, or for a read of a key
// that exists, so that looking for an earlier installation leaves no empty
// uninstall entry behind.

namespace {

struct Hive
{
    const char *name;
    HKEY handle;
};

const Hive Hives[] = {
    { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE }, { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },
    { "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT },   { "HKEY_USERS", HKEY_USERS },
    { "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG },
};

// The hive a key path starts with, whatever its case; null when none does.
const Hive *hiveOf(const QString &keyPath)
{
    const QString name = keyPath.section(QLatin1Char('\\'), 0, 0);
    for (const Hive &hive : Hives) {
        if (name.compare(QLatin1String(hive.name), Qt::CaseInsensitive) == 0)
            return &hive;
    }
    return nullptr;
}

// QSettings recognises a hive only when it is spelt in capitals, and takes
// any other path as relative to HKEY_CURRENT_USER\Software; Windows itself
// compares key names without regard to case.
QString nativeKeyPath(QString keyPath)
{
    keyPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const Hive *hive = hiveOf(keyPath);
    if (!hive)
        return QString();
    const QString below = keyPath.section(QLatin1Char('\\'), 1);
    return QLatin1String(hive->name) + (below.isEmpty() ? QString() : QLatin1Char('\\') + below);
}

bool keyExists(const QString &keyPath)
{
    const Hive *hive = hiveOf(keyPath);
    if (!hive)
        return false;
    const QString subKey = keyPath.section(QLatin1Char('\\'), 1);
    HKEY handle = nullptr;
    if (RegOpenKeyExW(hive->handle, reinterpret_cast<const wchar_t *>(subKey.utf16()), 0, KEY_READ, &handle)
        != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

} // namespace

RegistryKey::RegistryKey(const QString &keyPath)
    : m_keyPath(nativeKeyPath(keyPath))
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

bool RegistryKey::setValue(const QString &name, const QString &data)
{
    if (m_keyPath.isEmpty()) {
        m_errorText = QStringLiteral("no hive in the key's path");
        return false; // QSettings would write below HKEY_CURRENT_USER\Software
    }
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(m_keyPath, QSettings::NativeFormat);
    // QSettings writes a native value at once and notes a refused write in
    // its status.
    m_settings->setValue(settingsKey(name), data);
    if (m_settings->status() == QSettings::NoError)
        return true;
    canWrite(); // for the system's reason
    if (m_errorText.isEmpty())
        m_errorText = QStringLiteral("the value could not be written");
    return false;
}

bool RegistryKey::clear()
{
    if (!m_keyPath.contains(QLatin1Char('\\')))
        return false; // never a whole hive
    if (!m_settings) {
        if (!keyExists(m_keyPath))
            return true;
        m_settings = std::make_unique<QSettings>(m_keyPath, QSettings::NativeFormat);
    }
    // QSettings deletes the emptied key itself when it is destroyed; do it
    // now rather than when this object goes.
    m_settings->clear();
    const bool cleared = m_settings->status() == QSettings::NoError;
    m_settings.reset();
    return cleared && !keyExists(m_keyPath);
}

// Opens the nearest existing key on the way for creating subkeys and
// setting values, which is what a write needs; nothing is created.
bool RegistryKey::canWrite() const
{
    const Hive *hive = hiveOf(m_keyPath);
    if (!hive) {
        m_errorText = QStringLiteral("no hive in the key's path");
        return false;
    }
    QString subKey = m_keyPath.section(QLatin1Char('\\'), 1);
    for (;;) {
        HKEY handle = nullptr;
        const LSTATUS opened = RegOpenKeyExW(hive->handle, reinterpret_cast<const wchar_t *>(subKey.utf16()), 0,
                                             KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &handle);
        if (opened == ERROR_SUCCESS) {
            RegCloseKey(handle);
            m_errorText.clear();
            return true;
        }
        if (opened != ERROR_FILE_NOT_FOUND || subKey.isEmpty()) {
            m_errorText = qt_error_string(int(opened));
            return false;
        }
        subKey = subKey.contains(QLatin1Char('\\')) ? subKey.section(QLatin1Char('\\'), 0, -2) : QString();
    }
}

void RegistryKey::sync()
{
    if (m_settings)
        m_settings->sync();
}
