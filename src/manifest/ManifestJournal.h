#pragma once

#include "platform/NewFile.h"
#include "platform/OpenFolder.h"

#include <QDir>
#include <QString>

// The journal of an installation run (see InstallManifest): every file and
// folder is noted here before it is made, each line on disk before the call
// returns, so that a run killed at any moment leaves a record of what it may
// have made. InstallManifest::write() takes the journal in and removes it.
//
// A journal left by an earlier run is continued: its lines are copied into
// a journal made anew, which takes its place. Nothing is ever appended to a
// file that was there before, which may have other names elsewhere.
class ManifestJournal
{
public:
    // Opens (or continues) the journal in the installation folder. Nothing is
    // noted when it cannot be opened; errorText() says why.
    explicit ManifestJournal(const QString &localFolder);

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_file.errorText(); }

    // How many levels of the folder's own path this run created.
    void noteCreatedLevels(int levels);
    // A file or folder about to be written, by its local path inside the folder.
    void noteFile(const QString &localPath);
    void noteFolder(const QString &localPath);

private:
    void append(const QByteArray &line);

    QDir m_folder;
    NewFile m_file;
    bool m_open = false;
};
