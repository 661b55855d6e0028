#include "extract/TavioJlCompress.h"

#include "extract/ChunkWriter.h"
#include "extract/InPlaceEntry.h"
#include "extract/MappedArchive.h"

#include "log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

// The upper half of an entry's external attributes is a Unix mode only when
// the entry was made on Unix ("version made by" host 3). QuaZIP's
// getPermissions() and isSymbolicLink() read those bits whatever the host, so
// a Windows entry with stray bits there would otherwise get a mode.
bool madeOnUnix(const QuaZipFileInfo64 &info)
{
    return (info.versionCreated >> 8) == 3;
}

QFile::Permissions unixPermissions(const QuaZipFileInfo64 &info)
{
    return madeOnUnix(info) ? info.getPermissions() : QFile::Permissions();
}

bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    return madeOnUnix(info) && info.isSymbolicLink();
}

// The files a running product holds open. Failing to replace them is not
// worth failing the installation over: the product keeps its own copy.
// The name must not start the destination, so a bare "vcruntime140.dll"
// without a folder is not excused.
bool isToleratedInUse(const QString &destination)
{
    return destination.indexOf(QLatin1String("CVNCam.dll")) > 0
           || destination.indexOf(QLatin1String("vcruntime140.dll")) > 0;
}

} // namespace

namespace Tavio {

QStringList JlCompress::extractArchive(const QString &archivePath, const QString &targetFolder)
{
    // On a device of our own, so that the archive can be mapped and its
    // entries read in place (MappedArchive, InPlaceEntry). Buffered: QuaZIP
    // reads headers a few bytes at a time.
    QFile file(archivePath);
    file.open(QIODevice::ReadOnly);
    QuaZip archive(&file);
    archive.setFileNameCodec("UTF-8");
    return extractArchive(archive, targetFolder);
}

QStringList JlCompress::extractArchive(QuaZip &archive, const QString &targetFolder)
{
    if (!archive.open(QuaZip::mdUnzip))
        return {};

    const MappedArchive mapped(archive);
    const QDir target(targetFolder);
    QStringList written;
    bool complete = archive.goToFirstFile();
    for (bool more = complete; more; more = archive.goToNextFile()) {
        const QString name = archive.getCurrentFileName();
        if (!isSafeEntryName(name)) {
            DEBUG_LINE << "refused entry name" << name;
            complete = false;
            break;
        }
        const QString destination = target.absoluteFilePath(name);
        if (!extractEntry(&archive, QString(), destination, mapped)) {
            complete = false;
            break;
        }
        written.append(destination);
    }
    // goToNextFile() also ends the walk on a damaged central directory; only
    // the error code tells that from the last entry.
    complete = complete && archive.getZipError() == UNZ_OK;

    archive.close();
    if (!complete || archive.getZipError() != UNZ_OK) {
        removeFiles(written);
        return {};
    }
    return written;
}

bool JlCompress::extractFile(QuaZip *archive, const QString &entryName, const QString &destination)
{
    return archive ? extractEntry(archive, entryName, destination, MappedArchive(*archive)) : false;
}

bool JlCompress::extractEntry(QuaZip *archive, const QString &entryName, const QString &destination,
                              const MappedArchive &mapped)
{
    DEBUG_LINE << "~~~~~~~~~~~" << entryName << destination;

    if (!archive || archive->getMode() != QuaZip::mdUnzip)
        return false;
    if (!entryName.isEmpty() && !archive->setCurrentFile(entryName))
        return false;

    // Read before anything is created, so that a link entry leaves no trace.
    QuaZipFileInfo64 info;
    if (!archive->getCurrentFileInfo(&info) || isSymbolicLink(info))
        return false;
    const QFile::Permissions permissions = unixPermissions(info);

    QuaZipFile entry(archive);
    const bool raw = InPlaceEntry::canRead(mapped, info);
    if (!entry.open(QIODevice::ReadOnly, nullptr, nullptr, raw) || entry.getZipError() != UNZ_OK)
        return false;

    const bool isFolder = destination.endsWith(QLatin1Char('/'));
    if (!QDir().mkpath(isFolder ? destination : QFileInfo(destination).absolutePath()))
        return false;

    if (isFolder && QFileInfo(destination).isDir()) {
        if (permissions)
            QFile::setPermissions(destination, permissions);
        return true;
    }

    QFile file(destination);
    // Adds owner-write to what the file has (on Windows: clears read-only),
    // so that a read-only file from an earlier installation can be replaced.
    if (file.exists())
        file.setPermissions(file.permissions() | QFile::WriteOwner);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (!isToleratedInUse(destination))
            return false;
        DEBUG_LINE << destination << " no return false";
        return true;
    }

    if (!copyEntry(*archive, entry, info, mapped, file)) {
        removeFiles({ destination });
        return false;
    }
    if (permissions)
        file.setPermissions(permissions);
    return true;
}

// Fills the open file with the open entry and closes both. The entry was
// opened raw when InPlaceEntry reads it; otherwise QuaZipFile decodes it and
// compares its checksum when it is closed.
bool JlCompress::copyEntry(QuaZip &archive, QuaZipFile &entry, const QuaZipFileInfo64 &info,
                           const MappedArchive &mapped, QFile &file)
{
    const bool copied = entry.isRaw() ? InPlaceEntry(mapped, archive, info).extractTo(file, BufferSize)
                                      : copyStream(entry, file);
    file.close();
    if (!copied || entry.getZipError() != UNZ_OK)
        return false;
    entry.close();
    return entry.getZipError() == UNZ_OK;
}

bool JlCompress::copyStream(QIODevice &source, QIODevice &destination)
{
    // One buffer in two halves: the source fills one while the writer
    // empties the other on a second thread.
    QByteArray buffer(BufferSize, Qt::Uninitialized);
    const qint64 half = BufferSize / 2;
    ChunkWriter writer(destination);
    for (int part = 0; !source.atEnd(); part ^= 1) {
        char *data = buffer.data() + part * half;
        const qint64 count = source.read(data, half);
        if (count <= 0 || !writer.write(data, count))
            return false;
    }
    return writer.finish();
}

bool JlCompress::removeFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!QFile::remove(path))
            return false;
    }
    return true;
}

// An entry may only name something inside the target folder. Windows reads
// both "/" and "\" as separators, takes "X:" for a drive and a leading
// separator for the root, so all of them are refused whichever system the
// archive was made on. Windows also trims trailing dots and spaces from a
// name, which could turn ". ." or "..." into a step up: a segment made of
// nothing but dots and spaces is refused unless it is a lone ".".
bool JlCompress::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;

    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression onlyDotsAndSpaces(QStringLiteral("^[. ]+$"));
    const QStringList segments = name.split(separators);
    for (const QString &segment : segments) {
        if (segment != QLatin1String(".") && onlyDotsAndSpaces.match(segment).hasMatch())
            return false;
    }
    return true;
}

} // namespace Tavio
