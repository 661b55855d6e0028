#pragma once

#include <QByteArray>
#include <QString>

// Every file act by which an installation goes from its staging folder into
// place, or is undone: moves, replacements, removals and the durable write
// of its record. Each act names a root folder and a path relative to it (the
// same in both roots for a move), and goes through no link, junction or
// mount point below the root: the folders beside an installation are often
// the user's, and the installer runs as an administrator.
class CommitFiles
{
public:
    // Renames fromRoot/relative to toRoot/relative (a file or a whole
    // folder) where nothing is in the way yet; both roots on one volume.
    static bool move(const QString &fromRoot, const QString &toRoot, const QString &relative);
    // The same over a file that is there, in one step.
    static bool replace(const QString &fromRoot, const QString &toRoot, const QString &relative);

    // Makes root/relative, one level, unless it is a real folder already.
    static bool makeFolder(const QString &root, const QString &relative);
    // Removes the file root/relative (read-only or not); a link goes as itself.
    static bool removeFile(const QString &root, const QString &relative);
    // Removes root/relative when it is an empty real folder.
    static bool removeEmptyFolder(const QString &root, const QString &relative);
    // Removes every empty real folder below root, deepest first, and root
    // itself when that leaves it empty; anything else stays.
    static void removeEmptyFolders(const QString &root);

    // Replaces the file at localPath with data, written through to the disk
    // before the call returns: a kill at any moment leaves the old content
    // or the new one, whole.
    static bool writeDurably(const QString &localPath, const QByteArray &data);

private:
    static bool isReachable(const QString &root, const QString &relative);
};
