#include "manifest/InstallManifest.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString InstallManifest::FileName = QStringLiteral("CorvaneLite.manifest");
const QString InstallManifest::JournalName = QStringLiteral("CorvaneLite.manifest.journal");

namespace {

constexpr int MaxLevels = 64;

// A path that names something inside the folder whatever the folder is:
// relative, "/"-separated, without "." or ".." segments, and without what
// Windows would read as a separator, a drive or a stream (":").
bool staysInside(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

InstallManifest InstallManifest::read(const QString &localFolder)
{
    InstallManifest manifest;
    const QDir folder(localFolder);
    for (const QString &name : { FileName, JournalName }) {
        const QString path = folder.filePath(name);
        // A manifest is a plain file of the folder's own, never one a link leads to.
        if (QFileInfo(path).isFile() && !Platform::isLinkOrMountPoint(QFileInfo(path))) {
            manifest.m_recorded = true;
            manifest.readLines(readAll(path));
        }
    }
    return manifest;
}

void InstallManifest::readLines(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QString item = QString::fromUtf8(line).trimmed();
        const QString value = item.mid(2);
        if (item.startsWith(QLatin1String("F ")))
            addFile(value);
        else if (item.startsWith(QLatin1String("D ")))
            addFolder(value);
        else if (item.startsWith(QLatin1String("L ")))
            addCreatedLevels(value.toInt());
        // Anything else (a line cut off when a run was killed) names nothing.
    }
}

void InstallManifest::addFile(const QString &relativePath)
{
    if (staysInside(relativePath) && !m_known.contains(QLatin1String("F ") + relativePath)) {
        m_known.insert(QLatin1String("F ") + relativePath);
        m_files.append(relativePath);
    }
}

void InstallManifest::addFolder(const QString &relativePath)
{
    if (staysInside(relativePath) && !m_known.contains(QLatin1String("D ") + relativePath)) {
        m_known.insert(QLatin1String("D ") + relativePath);
        m_folders.append(relativePath);
    }
}

void InstallManifest::addCreatedLevels(int levels)
{
    m_createdLevels = qBound(m_createdLevels, levels, MaxLevels);
}

void InstallManifest::keepWhatExists(const QString &localFolder)
{
    const QDir folder(localFolder);
    const auto isThere = [&](const QString &relative, bool wantFolder) {
        const QString path = folder.filePath(relative);
        if (!Platform::linkBelow(localFolder, path).isEmpty())
            return false;
        const QFileInfo info(path);
        return wantFolder ? info.isDir() : info.isFile();
    };
    QStringList files, folders;
    for (const QString &file : qAsConst(m_files)) {
        if (isThere(file, false))
            files.append(file);
    }
    for (const QString &subfolder : qAsConst(m_folders)) {
        if (isThere(subfolder, true))
            folders.append(subfolder);
    }
    InstallManifest kept;
    kept.m_recorded = m_recorded;
    kept.m_createdLevels = m_createdLevels;
    for (const QString &subfolder : qAsConst(folders))
        kept.addFolder(subfolder);
    for (const QString &file : qAsConst(files))
        kept.addFile(file);
    *this = kept;
}

bool InstallManifest::write(const QString &localFolder, QString *errorText) const
{
    const QDir folder(localFolder);
    // QSaveFile would write through a link to wherever it leads.
    const QString path = folder.filePath(FileName);
    if (Platform::isLinkOrMountPoint(QFileInfo(path)))
        QFile::remove(path);
    QSaveFile manifest(path);
    if (!manifest.open(QIODevice::WriteOnly)) {
        *errorText = manifest.errorString();
        return false;
    }
    manifest.write(levelsLine(m_createdLevels));
    for (const QString &subfolder : m_folders)
        manifest.write(folderLine(subfolder));
    for (const QString &file : m_files)
        manifest.write(fileLine(file));
    if (!manifest.commit()) {
        *errorText = manifest.errorString();
        return false;
    }
    // What the journal recorded is in the manifest now.
    QFile::remove(folder.filePath(JournalName));
    return true;
}

QByteArray InstallManifest::fileLine(const QString &relativePath)
{
    return "F " + relativePath.toUtf8() + '\n';
}

QByteArray InstallManifest::folderLine(const QString &relativePath)
{
    return "D " + relativePath.toUtf8() + '\n';
}

QByteArray InstallManifest::levelsLine(int levels)
{
    return "L " + QByteArray::number(levels) + '\n';
}
