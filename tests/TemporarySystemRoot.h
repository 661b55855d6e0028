#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// Points the platform layer at a fresh, empty system root for as long as it
// lives: a clean Windows computer for one test and for the processes it
// starts, gone afterwards.
class TemporarySystemRoot
{
public:
    TemporarySystemRoot()
        : m_saved(qgetenv("TAVIO_SYSTEM_ROOT"))
    {
        qputenv("TAVIO_SYSTEM_ROOT", m_dir.path().toUtf8());
    }

    ~TemporarySystemRoot()
    {
        if (m_saved.isNull())
            qunsetenv("TAVIO_SYSTEM_ROOT");
        else
            qputenv("TAVIO_SYSTEM_ROOT", m_saved);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};
