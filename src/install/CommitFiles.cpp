/*
 * Moves, replaces, creates and removes files and folders named by a root and a relative path,
 * working from an open folder and a name in it. folderOf() finds that folder through opened(),
 * which keeps every folder it opens in m_open under its clean path, and nameOf() gives the name. A
 * folder held there cannot be removed, so the methods that remove folders call letGo() first.
 * writeDurably() opens its folder itself and leaves m_open alone.
 */
#include "install/CommitFiles.h"

#include "log/Log.h"
#include "platform/DurableFiles.h"
#include "platform/NewFile.h"
#include "platform/Platform.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString pathIn(const QString &root, const QString &relative)
{
    // An empty relative path stands for the root itself.
    return relative.isEmpty() ? QDir::cleanPath(root) : QDir::cleanPath(root + QLatin1Char('/') + relative);
}

} // namespace

bool CommitFiles::move(const QString &fromRoot, const QString &toRoot, const QString &relative)
{
    // The name stays the same on both sides; only the folder changes. replace() differs in the
    // last argument alone.
    const QString name = nameOf(relative);
    return folderOf(fromRoot, relative).rename(name, folderOf(toRoot, relative), name, false);
}

bool CommitFiles::replace(const QString &fromRoot, const QString &toRoot, const QString &relative)
{
    const QString name = nameOf(relative);
    return folderOf(fromRoot, relative).rename(name, folderOf(toRoot, relative), name, true);
}

bool CommitFiles::makeFolder(const QString &root, const QString &relative)
{
    const QString path = pathIn(root, relative);
    // A folder held open is known to exist, so nothing has to be made.
    if (m_open.contains(path))
        return true;
    const OpenFolder made = folderOf(root, relative).makeFolder(nameOf(relative));
    if (made.isOpen())
        m_open.insert(path, made);
    return made.isOpen();
}

bool CommitFiles::removeFile(const QString &root, const QString &relative)
{
    return SafeRemove::removeFile(folderOf(root, relative), nameOf(relative));
}

bool CommitFiles::removeEmptyFolder(const QString &root, const QString &relative)
{
    const OpenFolder parent = folderOf(root, relative);
    // A file, a link or a missing entry is left alone.
    if (parent.status(nameOf(relative)).kind != OpenFolder::Kind::Folder)
        return false;
    // This drops the folder and those below it, while parent stays open for the removal.
    letGo(pathIn(root, relative));
    return parent.removeFolder(nameOf(relative));
}

void CommitFiles::removeEmptyFolders(const QString &root)
{
    const QString path = QDir::cleanPath(root);
    {
        // The inner block ends this handle before the folder is removed; letGo() clears only the
        // copies in m_open. Subfolders go first, so a folder that held nothing but empty folders
        // is empty itself when its turn comes.
        const OpenFolder folder = opened(path);
        if (!folder.isOpen())
            return;
        for (const QString &name : folder.entries()) {
            if (folder.status(name).kind == OpenFolder::Kind::Folder)
                removeEmptyFolders(path + QLatin1Char('/') + name);
        }
    }
    letGo(path);
    SafeRemove::removeEmptyFolder(path);
}

bool CommitFiles::isRealFolder(const QString &path)
{
    const OpenFolder folder = opened(QDir::cleanPath(path));
    // A folder can be open and still be a mount point, hence the second test. The folder stays in
    // m_open afterwards.
    return folder.isOpen() && !folder.isMountPoint();
}

// Written whole under another name, on the disk, then renamed over the old
// one, in the folder opened without following links.
bool CommitFiles::writeDurably(const QString &localPath, const QByteArray &data)
{
    const QFileInfo path(QDir::cleanPath(localPath));
    NewFile file(SafeRemove::open(path.path()), path.fileName());
    if (!file.open() || !file.write(data.constData(), data.size()) || !file.commit({}, true)) {
        WRITE_LOG("cannot write %s: %s", logPath(localPath).constData(), file.errorText().toUtf8().constData());
        return false;
    }
    // By now the new file is in place, so false from here does not mean that the old content is
    // still there.
    return Platform::flushFolder(path.path());
}

bool CommitFiles::isLink(const QFileInfo &entry)
{
    return Platform::isLinkOrMountPoint(entry);
}

// Nothing beyond a missing folder is reached.
bool CommitFiles::isReachable(const QString &root, const QString &relative)
{
    const OpenFolder folder = folderOf(root, relative);
    // False only when a link is in the way; a folder that did not open for another reason counts
    // as reachable.
    return folder.isOpen() || !folder.linkInTheWay();
}

// The folder that holds root/relative, opened from root's drive without
// following links; each folder once a step.
OpenFolder CommitFiles::folderOf(const QString &root, const QString &relative)
{
    // For root "C:/App", "bin/a.dll" gives "C:/App/bin", and an empty relative path gives the
    // folder above the root.
    return opened(QFileInfo(pathIn(root, relative)).path());
}

QString CommitFiles::nameOf(const QString &relative)
{
    return relative.section(QLatin1Char('/'), -1);
}

OpenFolder CommitFiles::opened(const QString &path)
{
    const auto known = m_open.constFind(path);
    if (known != m_open.constEnd())
        return *known;
    // Below a folder held open already, one level more is opened from it
    // instead of every level again from the drive.
    const QFileInfo info(path);
    const auto parent = m_open.constFind(info.path());
    OpenFolder folder;
    // QFileInfo gives a drive's root as its own parent, so a root is never looked up below itself.
    if (parent != m_open.constEnd() && info.path() != path) {
        folder = parent->folder(info.fileName());
        if (folder.linkInTheWay())
            WRITE_LOG("not following %s", logPath(path).constData());
    } else {
        folder = SafeRemove::open(path);
    }
    // Failures are not kept, so a folder made later is found by the next call.
    if (folder.isOpen())
        m_open.insert(path, folder);
    return folder;
}

// Windows removes a folder only once nothing holds it open.
void CommitFiles::letGo(const QString &path)
{
    for (auto it = m_open.begin(); it != m_open.end();) {
        // The added slash keeps "C:/App2" open when "C:/App" is let go.
        if (it.key() == path || it.key().startsWith(path + QLatin1Char('/')))
            it = m_open.erase(it);
        else
            ++it;
    }
}
