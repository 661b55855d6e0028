#pragma once

#include "platform/OpenFolder.h"

#include <QFileDevice>
#include <QString>

#include <memory>

// A file written anew and then put in place under its name in an open
// folder: written under a temporary name of its own, created only where
// nothing stands, and renamed over the name by commit(). Whatever stood
// there before (a file, a link, a file with another name elsewhere) is
// replaced, never written through: its other names keep their contents and
// permissions. A file that is busy (a running program on Windows) makes the
// rename fail, and stays as it was.
class NewFile
{
public:
    NewFile(const OpenFolder &folder, const QString &name);
    ~NewFile(); // closes, and discards what was not committed

    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool open();
    // Writes everything, however many calls the system needs for it.
    bool write(const char *data, qint64 count);
    // Gives the file permissions (unless empty), makes it durable when
    // asked (before the rename, so that the name never stands for a file
    // that a crash leaves empty), and renames it over the name. False, with
    // the temporary file removed, when any of it fails; isBusy() then tells
    // whether what stands under the name is in use. The file stays open:
    // what is written after goes on under the name (a journal).
    bool commit(QFileDevice::Permissions permissions = {}, bool durable = false);
    // Closes and removes the temporary file.
    void discard();

    // Whether a name is one of the temporary names, which a run killed
    // before its rename leaves behind.
    static bool isLeftover(const QString &name);

    bool isBusy() const { return m_busy; }
    QFileDevice::FileError error() const { return m_error; }
    const QString &errorText() const { return m_errorText; }
    const QString &name() const { return m_name; }

    struct Handle;

private:
    static QString temporaryName();
    bool mayOpen();
    void keepError(QFileDevice::FileError error);

    OpenFolder m_folder;
    QString m_name;
    QString m_temporaryName;
    std::unique_ptr<Handle> m_handle;
    bool m_busy = false;
    QFileDevice::FileError m_error = QFileDevice::NoError;
    QString m_errorText;
};
