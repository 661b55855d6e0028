#pragma once

#include "platform/OpenFolder.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Tavio {

// The folder an archive is extracted into, as one extraction opens and
// changes it: the folders below it that it holds open, and those it
// created.
//
// Every folder is opened once, from the one above it, never through a
// symbolic link, junction or mount point (OpenFolder); files are then
// written into the open folders, so a folder swapped for a link meanwhile
// leads nowhere. The way to the target is opened from its drive in the same
// way, except that a drive mounted on the way is fine: the target may be
// such a folder.
class TargetFolder
{
public:
    // Called before each folder is created.
    using Announce = std::function<void(const QString &path, bool isFolder)>;

    TargetFolder(const QString &path, const Announce &announce);

    // The folder (a clean path inside the target, or the target), opened,
    // with the folders missing on its way created, each announced first, on
    // behalf of the entry with the given index. Not open when that fails:
    // linkFound() is then the link, junction or mount point in the way, or
    // empty when a folder could not be created, errorText() saying why.
    OpenFolder open(const QString &folder, int entry);
    const QString &linkFound() const { return m_linkFound; }
    const QString &errorText() const { return m_errorText; }

    // The folders created and still there, in the order of creation.
    QStringList created() const;
    // Removes, newest first, the folders created for entries after entry.
    void removeCreatedAfter(int entry);

private:
    struct Created
    {
        OpenFolder parent;
        QString name;
        QString path;
        int entry;
    };

    OpenFolder openTarget(int entry);
    OpenFolder openBelow(const OpenFolder &parent, const QString &name, int entry);
    static void removeLeftovers(const OpenFolder &folder);
    OpenFolder refuse(const QString &link);
    OpenFolder failToCreate(const OpenFolder &attempt);

    const QString m_path;
    const Announce m_announce;
    QHash<QString, OpenFolder> m_open; // by clean path
    QVector<Created> m_created;
    QString m_linkFound;
    QString m_errorText;
};

} // namespace Tavio
