#pragma once

#include <QStringList>

class QFile;
class QIODevice;
class QuaZip;
class QuaZipFile;
struct QuaZipFileInfo64;

namespace Tavio {

class MappedArchive;

// Writes the embedded payload archive into the installation folder.
//
// QuaZIP ships a class of the same name in the global namespace; this one
// lives in Tavio:: and its header has its own name, so neither the compiler
// nor the linker can take one for the other.
//
// Entry names are always read as UTF-8. A destination file is made writable
// before it is overwritten. The two files a running product keeps open
// ("vcruntime140.dll" and "CVNCam.dll") count as written when they cannot be
// opened, so a running product only fails the installation when it holds
// something else. Entries that would land outside the target folder and
// entries recorded as symbolic links fail the extraction; no link is ever
// created.
//
// Every path is this machine's own (WindowsPath::local()): the archive file,
// the target folder and the destinations written.
class JlCompress
{
public:
    // Extracts every entry of the archive file into targetFolder, in archive
    // order. Returns the destination paths written, folders included (with
    // their trailing "/"); empty after any failure.
    static QStringList extractArchive(const QString &archivePath, const QString &targetFolder);

    // The same for an archive object not yet opened; its file-name codec is
    // left as the caller set it. The archive is closed on return.
    static QStringList extractArchive(QuaZip &archive, const QString &targetFolder);

    // Writes one entry of an archive open for reading to destination: the
    // entry named entryName, or the current entry when entryName is empty.
    // A destination ending in "/" is a folder. True when written or tolerated.
    static bool extractFile(QuaZip *archive, const QString &entryName, const QString &destination);

    // Copies source into destination until the source reports its end.
    // True when every byte was read and written.
    static bool copyStream(QIODevice &source, QIODevice &destination);

    // Deletes each path as a file, in order, stopping at the first one that
    // cannot be deleted. True when every path was deleted.
    static bool removeFiles(const QStringList &paths);

    // The one buffer, in two halves, that moves an entry's data to its file
    // (InPlaceEntry, copyStream). Measured on the payload: halves of 128 KiB
    // cost about 5 % more time in hand-overs between the two threads, halves
    // of 1 MiB gain nothing more.
    static constexpr int BufferSize = 1024 * 1024;

private:
    static bool isSafeEntryName(const QString &name);
    static bool extractEntry(QuaZip *archive, const QString &entryName, const QString &destination,
                             const MappedArchive &mapped);
    static bool copyEntry(QuaZip &archive, QuaZipFile &entry, const QuaZipFileInfo64 &info,
                          const MappedArchive &mapped, QFile &file);
};

} // namespace Tavio
