#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// One registry key opened by its full path, such as
// "HKEY_CLASSES_ROOT\Product\shell\open\command". Values are strings;
// an empty value name means the key's default value ("." and "Default" name
// it too, as QSettings has it on Windows). Missing keys, and their parents,
// are created on the first write. Key paths and value names compare without
// regard to case and keep the case they were first written in. Names hold no
// slash, and value names no backslash either.
//
// On Windows this is QSettings in NativeFormat on the key. Elsewhere every
// key lives in one INI file in the system root, registry.ini, written through
// at once: QSettings locks the file and merges on saving, so processes writing
// at the same time keep each other's values, and its atomic save leaves the
// file whole when a writer dies.
class RegistryKey
{
public:
    explicit RegistryKey(const QString &keyPath);

    // The string data of a value; an empty string when it is missing.
    QString value(const QString &name) const;
    // False when the value could not be written (no access, a read-only
    // registry); errorText() then says why.
    bool setValue(const QString &name, const QString &data);

    // All values and subkeys go, and the key itself is gone afterwards.
    bool clear();

    // Whether a value could be written into this key now, asked without
    // writing anything; errorText() says why not.
    bool canWrite() const;

    // Writes pending changes through; also done when the key is destroyed.
    void sync();

    // The system's reason for the last failure.
    QString errorText() const { return m_errorText; }

private:
    QString settingsKey(const QString &name) const;
    bool synced();

    QString m_keyPath;
    std::unique_ptr<QSettings> m_settings;
    QString m_group; // where the key's values live inside m_settings; unused on Windows
    mutable QString m_errorText;
};
