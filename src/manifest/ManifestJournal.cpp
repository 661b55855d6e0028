#include "manifest/ManifestJournal.h"

#include "manifest/InstallManifest.h"
#include "platform/Platform.h"

#include <QFileInfo>

ManifestJournal::ManifestJournal(const QString &localFolder)
    : m_folder(localFolder)
    , m_file(m_folder.filePath(InstallManifest::JournalName))
{
    // Appending would follow a link planted in its place.
    if (Platform::isLinkOrMountPoint(QFileInfo(m_file.fileName())))
        QFile::remove(m_file.fileName());
    m_file.open(QIODevice::Append | QIODevice::Unbuffered);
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
    append(InstallManifest::folderLine(QDir::cleanPath(m_folder.relativeFilePath(localPath))));
}

void ManifestJournal::append(const QByteArray &line)
{
    if (m_file.isOpen())
        m_file.write(line);
}
