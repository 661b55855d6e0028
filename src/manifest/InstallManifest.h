#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What one installation put into its folder: the files it wrote and the
// folders it created, as paths relative to the folder with "/" separators,
// and how many levels of the folder's own path it created (1: the folder
// itself, 2: the folder and its parent, ...). Removing an installation
// deletes exactly these, so that everything else in those folders, the
// user's own files among them, stays.
//
// It lives in the installation folder as "<product name>.manifest", UTF-8 text,
// one item a line: "L <levels>", "D <folder>", "F <file>". The manifest is
// only ever replaced whole (written to a temporary file and renamed), so it
// never claims more or less than it was written to claim. While a run writes
// the payload, a journal beside it ("<product name>.manifest.journal") gets each
// item before it is made; a run killed half-way thus leaves a record that the
// next run, or a removal, reads together with the manifest.
//
// The folder may be the user's own (Documents, say): what is read is held to
// paths that stay inside the folder, so a manifest edited by hand can never
// point a removal elsewhere. Nor can it name more than the installation
// made: writing the manifest seals it (ManifestSeal), and only a manifest
// that matches its seal is taken whole.
class InstallManifest
{
public:
    static const QString FileName;
    static const QString JournalName;
    // More than any installation records; a larger file is not read.
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

    // The manifest and leftover journal of the installation in localFolder,
    // merged. Of a manifest that does not match its seal, and of the
    // journal, which a run writes line by line and cannot seal, only the
    // entries of the payload archive (by default the embedded one) count,
    // and their "L" lines never: the levels made stay those of the sealed
    // manifest, none without one. isRecorded() is false when the folder has
    // neither file and no seal is stored either.
    static InstallManifest read(const QString &localFolder, const QString &payloadArchive = QString());
    // Everything the manifest and journal in a folder name, sealed or not:
    // only for a folder the installer made for itself (the staging folder),
    // where whatever lies inside may go.
    static InstallManifest readOwn(const QString &localFolder);

    bool isRecorded() const { return m_recorded; }
    // The manifest matched its seal.
    bool isSealed() const { return m_sealed; }
    const QStringList &files() const { return m_files; }
    const QStringList &folders() const { return m_folders; }
    int createdLevels() const { return m_createdLevels; }

    void addFile(const QString &relativePath);
    void addFolder(const QString &relativePath);
    void addCreatedLevels(int levels);

    // Keeps only what is still there as recorded: files as files, folders as
    // folders, and nothing reached through a link or mount point.
    void keepWhatExists(const QString &localFolder);

    // Replaces the manifest in localFolder with this one, removes the
    // journal and seals the manifest. False, with the system's reason, when
    // it cannot be written or sealed.
    bool write(const QString &localFolder, QString *errorText) const;

    // The manifest's text as write() writes it.
    QByteArray text() const;

    // One item as a manifest or journal line.
    static QByteArray fileLine(const QString &relativePath);
    static QByteArray folderLine(const QString &relativePath);
    static QByteArray levelsLine(int levels);

private:
    // payloadItems, when given, holds the only items taken ("F path",
    // "D path"), and no "L" line is taken then.
    void readLines(const QByteArray &text, const QSet<QString> *payloadItems);
    static QSet<QString> payloadItems(const QString &archive);

    bool m_recorded = false;
    bool m_sealed = false;
    QStringList m_files;
    QStringList m_folders; // in the order they were made, parents first
    QSet<QString> m_known;
    int m_createdLevels = 0;
};
