/*
 * Turns the text files in an installation folder into lists of what was made there, and back. Both
 * readers pass each line through readLines() to the add functions, which refuse paths leading out
 * of the folder and drop duplicates. read() takes a text whole only when ManifestSeal knows it and
 * otherwise filters it by the payload archive. write() replaces the file, then removes the journal
 * and last stores the seal.
 */
#include "manifest/InstallManifest.h"

#include "ProductDefinition.h"
#include "globalinclude.h"
#include "log/Log.h"
#include "manifest/ManifestSeal.h"
#include "payload/PayloadListing.h"
#include "platform/NewFile.h"
#include "platform/OpenFolder.h"
#include "platform/WindowsPath.h"
#include "platform/RegistryKey.h"

#include <QDir>

const QString InstallManifest::FileName = Product::Name + QStringLiteral(".manifest");
const QString InstallManifest::JournalName = Product::Name + QStringLiteral(".manifest.journal");

namespace {

constexpr int MaxLevels = 64;

// A path that names something inside the folder whatever the folder is:
// relative, "/"-separated, without "." or ".." segments, and without what
// Windows would read as a separator, a drive or a stream (":").
bool staysInside(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    // split() keeps empty segments, so "/a", "a//b" and "a/" are refused along with "a/../b".
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}


} // namespace

InstallManifest InstallManifest::read(const QString &localFolder, const QString &payloadArchive)
{
    InstallManifest manifest;
    const OpenFolder folder = OpenFolder::open(localFolder);
    QSet<QString> payload;
    bool payloadRead = false;
    // The registered installation has a manifest once it is sealed, even
    // when the file is gone; another folder's seal says nothing of this one.
    const bool registered = QDir::cleanPath(WindowsPath(getOldInstallPath()).local()) == QDir::cleanPath(localFolder);
    manifest.m_recorded = registered && !RegistryKey(Product::UninstallKey).value(ManifestSeal::ValueName).isEmpty();
    for (const QString &name : { FileName, JournalName }) {
        // A manifest is a plain file of the folder's own, never one a link leads to.
        if (folder.status(name).kind != OpenFolder::Kind::File)
            continue;
        manifest.m_recorded = true;
        const QByteArray text = folder.readAll(name, MaxSize);
        if (name == FileName && ManifestSeal::matches(text)) {
            // Without a filter the "L" line counts too: this is the one branch of read() that can
            // raise the levels above 0.
            manifest.m_sealed = true;
            manifest.readLines(text, nullptr);
            continue;
        }
        if (name == FileName)
            WRITE_LOG("%s does not match its seal: only the payload's entries count",
                      logPath(QDir(localFolder).filePath(name)).constData());
        // Both files can need the filter, so the archive is listed at most once, and not at all
        // for a sealed manifest without a journal.
        if (!payloadRead) {
            payload = payloadItems(payloadArchive.isEmpty() ? Product::Payload : payloadArchive);
            payloadRead = true;
        }
        manifest.readLines(text, &payload);
    }
    return manifest;
}

// Every file and folder of the archive, the folders that its entries' paths
// imply included, as "F path" and "D path".
QSet<QString> InstallManifest::payloadItems(const QString &archive)
{
    QSet<QString> items;
    for (const QString &entry : PayloadListing(archive).names()) {
        const bool isFolder = entry.endsWith(QLatin1Char('/'));
        const QString path = isFolder ? entry.chopped(1) : entry;
        items.insert((isFolder ? QLatin1String("D ") : QLatin1String("F ")) + path);
        // For "bin/x64/a.dll" this adds "D bin" and "D bin/x64"; without them, a manifest line for
        // a folder that has no entry of its own would be filtered out.
        for (int slash = path.indexOf(QLatin1Char('/')); slash > 0; slash = path.indexOf(QLatin1Char('/'), slash + 1))
            items.insert(QLatin1String("D ") + path.left(slash));
    }
    return items;
}

InstallManifest InstallManifest::readOwn(const QString &localFolder)
{
    // Neither seal nor payload is consulted, so "L" lines of both files count, the larger number
    // winning, and isSealed() stays false.
    InstallManifest manifest;
    const OpenFolder folder = OpenFolder::open(localFolder);
    for (const QString &name : { FileName, JournalName }) {
        if (folder.status(name).kind != OpenFolder::Kind::File)
            continue;
        manifest.m_recorded = true;
        manifest.readLines(folder.readAll(name, MaxSize), nullptr);
    }
    return manifest;
}

void InstallManifest::readLines(const QByteArray &text, const QSet<QString> *payloadItems)
{
    for (const QByteArray &line : text.split('\n')) {
        const QString item = QString::fromUtf8(line).trimmed();
        const QString value = item.mid(2);
        // Whole lines are compared, kind letter included, so a payload file listed as a folder is
        // not taken. The set holds no "L" item, which is how level lines drop out.
        if (payloadItems && !payloadItems->contains(item))
            continue;
        if (item.startsWith(QLatin1String("F ")))
            addFile(value);
        else if (item.startsWith(QLatin1String("D ")))
            addFolder(value);
        else if (item.startsWith(QLatin1String("L ")))
            addCreatedLevels(value.toInt());
        // Anything else (a line cut off when a run was killed) names nothing.
    }
}

// The kind letter in the key keeps a file and a folder of the same path apart. A refused or
// repeated path is dropped silently.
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
    // The current number is the lower bound, so it never falls: from 2, 1 leaves 2, 3 gives 3 and
    // 900 gives 64. Text that is no number arrives as 0 and changes nothing.
    m_createdLevels = qBound(m_createdLevels, levels, MaxLevels);
}

void InstallManifest::keepWhatExists(const QString &localFolder)
{
    const OpenFolder folder = OpenFolder::open(localFolder);
    const auto isThere = [&](const QString &relative, bool wantFolder) {
        // For "a/b/c.txt" the parent is "a/b" and the name looked up in it "c.txt".
        const OpenFolder parent = folder.folderAt(relative.section(QLatin1Char('/'), 0, -2));
        const OpenFolder::Kind kind = parent.status(relative.section(QLatin1Char('/'), -1)).kind;
        return kind == (wantFolder ? OpenFolder::Kind::Folder : OpenFolder::Kind::File);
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
    // Rebuilt through the add functions so that m_known matches the shortened lists; a dropped
    // path can then be added again.
    InstallManifest kept;
    kept.m_recorded = m_recorded;
    // Still tells how the manifest was read, not whether the shortened text would match a seal.
    kept.m_sealed = m_sealed;
    kept.m_createdLevels = m_createdLevels;
    for (const QString &subfolder : qAsConst(folders))
        kept.addFolder(subfolder);
    for (const QString &file : qAsConst(files))
        kept.addFile(file);
    *this = kept;
}

bool InstallManifest::write(const QString &localFolder, QString *errorText) const
{
    const QByteArray content = text();
    // Made anew and renamed over the old one, on disk before it is.
    const OpenFolder folder = OpenFolder::open(localFolder);
    NewFile manifest(folder, FileName);
    // A failure here returns before the journal is touched, so its record survives. errorText must
    // point to a string, as failures write through it.
    if (!manifest.open() || !manifest.write(content.constData(), content.size()) || !manifest.commit({}, true)) {
        *errorText = manifest.errorText();
        return false;
    }
    // What the journal recorded is in the manifest now.
    folder.removeFile(JournalName);
    // Read after the commit: when localFolder is the registered folder, this is the new text,
    // whose digest store() already puts first.
    const QString registered = getOldInstallPath();
    const QByteArray registeredText = registered.isEmpty()
        ? QByteArray()
        : OpenFolder::open(QDir::cleanPath(WindowsPath(registered).local())).readAll(FileName, MaxSize);
    return ManifestSeal::store(content, registeredText, errorText);
}

QByteArray InstallManifest::text() const
{
    // One level, folder "bin" and file "bin/a.dll" give the lines "L 1", "D bin" and "F
    // bin/a.dll".
    QByteArray content = levelsLine(m_createdLevels);
    for (const QString &subfolder : m_folders)
        content += folderLine(subfolder);
    for (const QString &file : m_files)
        content += fileLine(file);
    return content;
}

QByteArray InstallManifest::fileLine(const QString &relativePath)
{
    // readLines() cuts this two-character prefix off with mid(2), so the two must change together.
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
