#pragma once

#include <QFileDevice>
#include <QStringList>

namespace Tavio {

// What one extraction did (JlCompress::extract), for the caller that keeps a
// journal of the installation or tells the user why it stopped.
//
// Every path is a local path (WindowsPath::local()). A file is named as in
// written: the target folder, "/" and the entry's name as the archive records
// it (which may hold "./" or "//"); a folder by its clean path. The lists
// describe the disk as the extraction left it, success or not: an entry
// after the failing one in archive order is never left written, and the
// rollback of a failed extraction (files from the start of the archive up to
// its first folder entry) has already happened.
struct ExtractionResult
{
    enum class Failure {
        None,
        // The archive cannot be read, or an entry's data is damaged: a wrong
        // checksum, sizes that disagree with the data, data cut off.
        Archive,
        // An entry's name leads outside the target folder or is not a valid
        // Windows name, or the entry is a symbolic link.
        UnsafeEntry,
        // A symbolic link, junction or mount point stands below the target
        // folder on an entry's way (a folder or the destination itself).
        LinkInTheWay,
        // A folder could not be created.
        CreateFolder,
        // A file could not be opened for writing, and it is not one of those
        // that may stay in use (see tolerated).
        OpenFile,
        // A file could not be written whole.
        WriteFile,
    };

    Failure failure = Failure::None;
    // The failing entry's name as the archive records it; empty when the
    // archive as a whole failed.
    QString entryName;
    // The failing entry's destination, or for LinkInTheWay the link found;
    // the archive itself when the archive as a whole failed; empty for an
    // UnsafeEntry, whose name leads to no destination.
    QString failedPath;
    // Qt's code for the file call that failed (QFile::error()), where Qt has
    // one: NoError for a folder that could not be created and for failures
    // without a file call.
    QFileDevice::FileError fileError = QFileDevice::NoError;
    // The system's text for the failed file or folder call
    // (QFile::errorString()), e.g. "No space left on device".
    QString errorText;

    // What JlCompress::extractArchive returns: every entry's destination in
    // archive order, folders with their trailing "/", tolerated files
    // included; empty after a failure.
    QStringList written;
    // The files this extraction wrote that are still on disk, archive order.
    QStringList writtenFiles;
    // The folders this extraction created (they did not exist before) that
    // are still on disk, in the order of creation: parents before children.
    // The target folder and its missing parents count.
    QStringList createdFolders;
    // Files that could not be opened for writing but may stay in use, left
    // as they were (a running product's libraries, the runtime installer).
    QStringList tolerated;

    bool ok() const { return failure == Failure::None; }
};

} // namespace Tavio
