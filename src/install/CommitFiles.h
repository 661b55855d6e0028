#pragma once

#include "platform/OpenFolder.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>

// Every file act by which an installation goes from its staging folder into
// place, or is undone: moves, replacements, removals and the durable write
// of its record. Each act names a root folder and a path relative to it (the
// same in both roots for a move), and goes through no link, junction or
// mount point below the root: the folders beside an installation are often
// the user's, and the installer runs as an administrator.
//
// Every act is made in a folder opened from its drive without following
// links (OpenFolder), never on a path checked before. One object serves one
// step: it holds the folders it opened, so that a step over hundreds of
// files opens each folder on their way once, not once a file.
class CommitFiles
{
public:
    // Renames fromRoot/relative to toRoot/relative (a file or a whole
    // folder) where nothing is in the way yet; both roots on one volume.
    bool move(const QString &fromRoot, const QString &toRoot, const QString &relative);
    // The same over a file that is there, in one step.
    bool replace(const QString &fromRoot, const QString &toRoot, const QString &relative);

    // Makes root/relative, one level, unless it is a real folder already.
    bool makeFolder(const QString &root, const QString &relative);
    // Removes the file root/relative (read-only or not); a link goes as itself.
    bool removeFile(const QString &root, const QString &relative);
    // Removes root/relative when it is an empty real folder.
    bool removeEmptyFolder(const QString &root, const QString &relative);
    // Removes every empty real folder below root, deepest first, and root
    // itself when that leaves it empty; anything else stays.
    void removeEmptyFolders(const QString &root);

    // Whether root/relative can be reached without a link, junction or mount
    // point on the way (relative itself aside, which would go as itself).
    bool isReachable(const QString &root, const QString &relative);
    // Whether the local path is a folder, and no link, junction or mount point.
    bool isRealFolder(const QString &path);
    // Whether the entry is a link, junction or mount point.
    static bool isLink(const QFileInfo &entry);

    // Replaces the file at localPath with data, written through to the disk
    // before the call returns: a kill at any moment leaves the old content
    // or the new one, whole.
    static bool writeDurably(const QString &localPath, const QByteArray &data);

private:
    OpenFolder folderOf(const QString &root, const QString &relative);
    static QString nameOf(const QString &relative);
    OpenFolder opened(const QString &path);
    void letGo(const QString &path);

    QHash<QString, OpenFolder> m_open; // by clean path
};
