#pragma once

#include "platform/OpenFolder.h"

#include <QString>

// A new folder that only administrators and the system can change
// (Platform::makePrivateFolder), for this elevated process to write, copy
// from or run a program from: a folder a user can write lets them swap a
// file between its writing and its use. The folder goes with the object,
// and all it holds; what a program still running holds goes at the next
// restart once keepUntilRestart() was called.
class PrivateFolder
{
public:
    // Makes the folder, its name beginning with prefix; not open when it
    // cannot be made.
    explicit PrivateFolder(const QString &prefix);
    ~PrivateFolder();

    bool isOpen() const { return m_opened.isOpen(); }
    // The folder held open; files are written and copied through it.
    const OpenFolder &opened() const { return m_opened; }
    QString filePath(const QString &name) const { return m_opened.filePath(name); }
    // A program started from a file here is still running.
    void keepUntilRestart() { m_inUse = true; }

private:
    QString m_path;
    OpenFolder m_opened;
    bool m_inUse = false;

    Q_DISABLE_COPY(PrivateFolder)
};
