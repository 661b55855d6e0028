#include "extract/TargetFolder.h"

#include "platform/NewFile.h"

#include <QDir>
#include <QFileInfo>

namespace Tavio {

TargetFolder::TargetFolder(const QString &path, const Announce &announce)
    : m_path(QDir::cleanPath(QDir(path).absolutePath()))
    , m_announce(announce)
{
}

OpenFolder TargetFolder::open(const QString &folder, int entry)
{
    const auto known = m_open.constFind(folder);
    if (known != m_open.constEnd())
        return *known;
    if (folder == m_path)
        return openTarget(entry);
    // Entry names are checked before they become paths; this is the last word.
    if (!folder.startsWith(m_path + QLatin1Char('/'))) {
        m_linkFound.clear();
        m_errorText = QStringLiteral("outside the target folder");
        return OpenFolder();
    }
    const QFileInfo info(folder);
    const OpenFolder parent = open(info.path(), entry);
    if (!parent.isOpen())
        return parent;
    const OpenFolder opened = openBelow(parent, info.fileName(), entry);
    if (opened.isOpen())
        m_open.insert(folder, opened);
    return opened;
}

// The deepest folder on the target's way that can be opened, then the rest
// made from there.
OpenFolder TargetFolder::openTarget(int entry)
{
    QStringList missing;
    QString existing = m_path;
    OpenFolder folder = OpenFolder::open(existing);
    while (!folder.isOpen() && !folder.linkInTheWay() && QFileInfo(existing).path() != existing) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
        folder = OpenFolder::open(existing);
    }
    if (folder.linkInTheWay())
        return refuse(folder.path());
    for (const QString &name : qAsConst(missing)) {
        if (!folder.isOpen())
            break;
        folder = openBelow(folder, name, entry);
    }
    if (folder.isOpen()) {
        removeLeftovers(folder);
        m_open.insert(m_path, folder);
    }
    return folder;
}

// A run killed between writing a file and renaming it into place left it
// under its temporary name. Nothing of this run's is in the folder yet: it
// writes there only once the folder is open.
void TargetFolder::removeLeftovers(const OpenFolder &folder)
{
    for (const QString &name : folder.entries()) {
        if (NewFile::isLeftover(name))
            folder.removeFile(name);
    }
}

OpenFolder TargetFolder::openBelow(const OpenFolder &parent, const QString &name, int entry)
{
    OpenFolder folder = parent.folder(name);
    if (folder.linkInTheWay() || (folder.isOpen() && folder.isMountPoint()))
        return refuse(folder.path());
    if (folder.isOpen()) {
        removeLeftovers(folder);
        return folder;
    }
    if (parent.status(name).kind != OpenFolder::Kind::Missing)
        return failToCreate(folder);
    m_announce(folder.path(), true);
    bool created = false;
    folder = parent.makeFolder(name, &created);
    if (folder.linkInTheWay())
        return refuse(folder.path());
    if (!folder.isOpen())
        return failToCreate(folder);
    if (created)
        m_created.append({ parent, name, folder.path(), entry });
    return folder;
}

OpenFolder TargetFolder::refuse(const QString &link)
{
    m_linkFound = link;
    return OpenFolder();
}

OpenFolder TargetFolder::failToCreate(const OpenFolder &attempt)
{
    m_linkFound.clear();
    m_errorText = attempt.errorText();
    return OpenFolder();
}

QStringList TargetFolder::created() const
{
    QStringList paths;
    for (const Created &folder : m_created)
        paths << folder.path;
    return paths;
}

// Windows removes a folder only once nothing holds it open: the folders to
// go are let go of first, and each is held only by the entry of the folder
// made in it, which goes before it.
void TargetFolder::removeCreatedAfter(int entry)
{
    for (const Created &folder : qAsConst(m_created)) {
        if (folder.entry > entry)
            m_open.remove(folder.path);
    }
    for (int i = m_created.size() - 1; i >= 0; --i) {
        const Created &folder = m_created.at(i);
        if (folder.entry > entry && folder.parent.removeFolder(folder.name))
            m_created.remove(i);
    }
}

} // namespace Tavio
