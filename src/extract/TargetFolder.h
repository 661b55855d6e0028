#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Tavio {

// The folder an archive is extracted into, as one extraction finds and
// changes it: which folders below it are known to be free of links, and
// which ones the extraction created.
//
// Links are looked for only below the target, which itself may be a link or
// a mount point (a drive mounted into a folder). Each folder is looked at
// once: the payload's entries share a few dozen folders.
class TargetFolder
{
public:
    // Called before each folder is created.
    using Announce = std::function<void(const QString &path, bool isFolder)>;

    TargetFolder(const QString &path, const Announce &announce);

    // The first symbolic link, junction or mount point on the way from the
    // target down to folder (a path inside it), folder included; empty when
    // there is none.
    QString linkOnTheWay(const QString &folder) const;

    // Creates folder and the folders missing on its way, each announced
    // first, on behalf of the entry with the given index. False when one
    // cannot be created; errorText() then says why.
    bool make(const QString &folder, int entry);
    const QString &errorText() const { return m_errorText; }

    // The folders created and still there, in the order of creation.
    QStringList created() const;
    // Removes, newest first, the folders created for entries after entry.
    void removeCreatedAfter(int entry);

private:
    struct Created
    {
        QString path;
        int entry;
    };

    QStringList missingOnTheWay(const QString &folder) const;
    void remember(const QString &folder);

    const QString m_path;
    const Announce m_announce;
    QSet<QString> m_known; // folders below the target without links, or created here
    QVector<Created> m_created;
    QString m_errorText;
};

} // namespace Tavio
