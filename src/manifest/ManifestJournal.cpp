/*
 * Keeps the journal by first putting a fresh copy of any earlier one in place, then appending one
 * line for each note, with paths made relative to the folder.
 */
#include "manifest/ManifestJournal.h"

#include "manifest/InstallManifest.h"

ManifestJournal::ManifestJournal(const QString &localFolder)
    : m_folder(localFolder)
    , m_file(OpenFolder::open(localFolder), InstallManifest::JournalName)
{
    const OpenFolder folder = OpenFolder::open(localFolder);
    // Read before commit() puts the new file under the same name.
    const QByteArray earlier = folder.readAll(InstallManifest::JournalName, InstallManifest::MaxSize);
    m_open = m_file.open() && m_file.write(earlier.constData(), earlier.size()) && m_file.commit();
}

void ManifestJournal::noteCreatedLevels(int levels)
{
    append(InstallManifest::levelsLine(levels));
}

void ManifestJournal::noteFile(const QString &localPath)
{
    append(InstallManifest::fileLine(m_folder.relativeFilePath(localPath)));
}

void ManifestJournal::noteFolder(const QString &localPath)
{
    // A trailing "/" would leave an empty last segment, and InstallManifest would refuse the path
    // when reading it back.
    append(InstallManifest::folderLine(QDir::cleanPath(m_folder.relativeFilePath(localPath))));
}

void ManifestJournal::append(const QByteArray &line)
{
    if (m_open)
        m_file.write(line.constData(), line.size());
}
