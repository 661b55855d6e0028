#include "removal/DeleteDirectory.h"

#include "log/Log.h"
#include "platform/OpenFolder.h"
#include "platform/WindowsPath.h"
#include "removal/SafeRemove.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Empties an open folder as far as it can. Hidden and system entries are
// passed over, so they and their folders stay; links go as themselves.
void removeEntries(const OpenFolder &folder, bool logEachFile)
{
    QStringList names = folder.entries(false);
    // As a listing of the folder gives them: by name, ignoring case.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : qAsConst(names)) {
        const OpenFolder::Status entry = folder.status(name);
        if (entry.kind == OpenFolder::Kind::Missing)
            continue;
        if (entry.kind == OpenFolder::Kind::Folder) {
            const OpenFolder subfolder = folder.folder(name);
            if (subfolder.isOpen())
                removeEntries(subfolder, logEachFile);
            folder.removeFolder(name);
            continue;
        }
        const bool removed = SafeRemove::removeFile(folder, name);
        if (logEachFile)
            writeLog(__FILE__, "DeleteDirectory", __LINE__, "%s , ret = %d", name.toUtf8().constData(), removed ? 1 : 0);
    }
}

} // namespace

// The folder is opened from its drive without following links, and every
// entry removed by its name in the folder opened so: a folder that becomes
// a link meanwhile takes nothing of elsewhere with it.
bool DeleteDirectory(const WindowsPath &folder, bool logEachFile)
{
    if (folder.isEmpty() || SafeRemove::isRoot(folder))
        return false;
    const QFileInfo local(QDir::cleanPath(folder.local()));
    const OpenFolder parent = SafeRemove::open(local.path());
    if (!parent.isOpen())
        return !parent.linkInTheWay() && !QFileInfo::exists(local.path());
    const QString name = local.fileName();
    switch (parent.status(name).kind) {
    case OpenFolder::Kind::Missing:
        return true;
    case OpenFolder::Kind::Link:
        return parent.removeFile(name);
    case OpenFolder::Kind::Folder:
        break;
    default:
        return true; // not a folder: nothing to clean
    }
    const OpenFolder opened = parent.folder(name);
    if (opened.isOpen())
        removeEntries(opened, logEachFile);
    // Only the folder itself: its parent stays, even when left empty.
    return parent.removeFolder(name);
}
