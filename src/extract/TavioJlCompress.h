#pragma once

#include "extract/ExtractionResult.h"

#include <QStringList>

#include <functional>

class QIODevice;
class QuaZip;

namespace Tavio {

// Writes the embedded payload archive into the installation folder.
//
// QuaZIP ships a class of the same name in the global namespace; this one
// lives in Tavio:: and its header has its own name, so neither the compiler
// nor the linker can take one for the other.
//
// Entry names are always read as UTF-8. A destination file is made writable
// before it is overwritten. A file that a running program may keep open
// (EntryName::mayStayInUse) counts as written when it cannot be opened, so a
// running product only fails the installation when it holds something else.
// Entries whose names lead outside the target folder or are no valid Windows
// names, and entries recorded as symbolic links, fail the extraction; no
// link is ever created, and nothing is written through a symbolic link,
// junction or mount point found below the target folder.
//
// The entries are written on all cores (see Extraction), yet every result
// and the disk after a failure are those of writing them in archive order.
//
// Every path is this machine's own (WindowsPath::local()): the archive file,
// the target folder and the destinations written.
class JlCompress
{
public:
    // Called before each file is opened for writing and before each folder
    // is created, with its local path, so that the caller can keep a journal
    // of what the extraction is about to create. Calls come from any of the
    // extraction's threads, one at a time, never two at once; each written
    // file and each created folder is announced once, a folder before
    // anything in it. A file that then turns out to be in use, or that
    // cannot be opened, has been announced too.
    using BeforeWrite = std::function<void(const QString &localPath, bool isFolder)>;

    // Extracts every entry of the archive file into targetFolder and tells
    // what it did and, on failure, why (ExtractionResult). The file is a ZIP
    // archive or a solid payload (SolidArchive), told apart by its first
    // bytes; a solid payload's entries come in its listing's order.
    static ExtractionResult extract(const QString &archivePath, const QString &targetFolder,
                                    const BeforeWrite &beforeWrite = {});
    // The same for an archive object not yet opened; its file-name codec is
    // left as the caller set it. The archive is closed on return. Entries
    // are read in place only when QuaZip reads a file device of its own.
    static ExtractionResult extract(QuaZip &archive, const QString &targetFolder,
                                    const BeforeWrite &beforeWrite = {});

    // Extracts every entry into targetFolder. Returns the destination paths
    // written in archive order, folders included (with their trailing "/");
    // empty after any failure. Equal to extract(...).written.
    static QStringList extractArchive(const QString &archivePath, const QString &targetFolder);
    static QStringList extractArchive(QuaZip &archive, const QString &targetFolder);

    // Writes one entry of an archive open for reading to destination: the
    // entry named entryName, or the current entry when entryName is empty.
    // A destination ending in "/" is a folder. True when written or tolerated.
    static bool extractFile(QuaZip *archive, const QString &entryName, const QString &destination);

    // Writes the file entry entryName of the archive file (a ZIP archive or
    // a solid payload) to destination, a new file, its data checked against
    // the entry's checksum. For a program that is to run with administrator
    // rights: its bytes come from the archive, never from an installation
    // folder that somebody else may change. False, with nothing left at
    // destination, when the entry is missing, damaged or cannot be written.
    static bool extractEntry(const QString &archivePath, const QString &entryName, const QString &destination);

    // Copies source into destination until the source reports its end.
    // True when every byte was read and written.
    static bool copyStream(QIODevice &source, QIODevice &destination);

    // Deletes each path as a file, in order, stopping at the first one that
    // cannot be deleted. True when every path was deleted.
    static bool removeFiles(const QStringList &paths);
};

} // namespace Tavio
