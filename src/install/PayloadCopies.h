#pragma once

#include "platform/OpenFolder.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class PrivateFolder;

// Files of the payload written into a new folder that only administrators
// and the system can change (PrivateFolder), for this elevated process to
// run or copy from: the installation folder may be one an ordinary user can
// write, who could swap a program there between its extraction and its
// start, or plant files beside the payload's. The folder goes with the
// object; a file that a program still running holds goes at the next
// restart.
class PayloadCopies
{
public:
    explicit PayloadCopies(const QString &archive);
    ~PayloadCopies();

    // The local path of a copy of the payload's file entryName ("/"
    // separators, letters of either case), written at the first call for
    // it, or empty (logged) when it cannot be written.
    QString extract(const QString &entryName);
    // The payload's entry names, read once.
    const QStringList &names();
    // The folder the copies lie in, held open; not open before the first
    // copy.
    const OpenFolder &folder() const;
    // A program started from a copy is still running: its file cannot go yet.
    void keepUntilRestart();

private:
    const QString m_archive;
    std::unique_ptr<PrivateFolder> m_folder; // made with the first copy
    QStringList m_names;                     // the payload's entries
    QHash<QString, QString> m_copied;        // the copies written, by entry name

    Q_DISABLE_COPY(PayloadCopies)
};
