/*
 * Tells a solid payload from a ZIP archive and passes whole extractions of either kind to
 * Extraction. extractArchive() and extractFile() are thin layers over it that reduce its result to
 * a list of paths or a bool. extractEntry() uses Extraction for a ZIP archive only; for a solid
 * payload writeSolidEntry() decodes the frames the entry lies in straight into the new file. No
 * state is kept from one call to the next.
 */
#include "extract/TavioJlCompress.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/Extraction.h"
#include "extract/SolidArchive.h"

#include <QFile>
#include <QFileInfo>

#include <quazip.h>

#include <libdeflate.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

namespace Tavio {

namespace {

// Decodes the frames that hold the entry's data, one at a time.
bool writeSolidEntry(const SolidArchive &solid, const QString &entryName, QFile &out, QFile::Permissions *permissions)
{
    const auto listed = std::find_if(solid.entries().cbegin(), solid.entries().cend(),
                                     [&entryName](const SolidArchive::Entry &entry) { return entry.name == entryName; });
    // The end of the list is tested before listed is dereferenced. Folders and symbolic links have
    // no file data to write here.
    if (!solid.isValid() || listed == solid.entries().cend() || listed->isFolder() || listed->isSymbolicLink())
        return false;
    *permissions = listed->permissions();
    const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context)
        return false;
    quint32 crc = 0;
    quint64 done = 0;
    for (const SolidArchive::Frame &frame : solid.frames()) {
        // The position in the stream of the next byte wanted. An entry at offset 150 with 120
        // bytes, in frames of 100, takes 50 bytes from the frame at 100, then the remaining 70
        // from the frame at 200.
        const quint64 at = listed->offset + done;
        // An empty entry stops here at once, with no frame decoded and crc still 0.
        if (done == listed->size)
            break;
        if (at < frame.offset || at >= frame.offset + frame.size)
            continue;
        std::unique_ptr<char[]> data(new char[frame.size]);
        const size_t size = ZSTD_decompressDCtx(context.get(), data.get(), size_t(frame.size), frame.packed, size_t(frame.packedSize));
        if (ZSTD_isError(size) || size != frame.size)
            return false;
        const quint64 count = qMin(frame.offset + frame.size - at, listed->size - done);
        const char *part = data.get() + (at - frame.offset);
        // The checksum is carried from part to part, so it covers the entry's bytes alone and not
        // the rest of the frame.
        crc = libdeflate_crc32(crc, part, size_t(count));
        if (out.write(part, qint64(count)) != qint64(count))
            return false;
        done += count;
    }
    // When the frames end before the entry does, done falls short and the entry fails.
    return done == listed->size && crc == listed->crc;
}

} // namespace

ExtractionResult JlCompress::extract(const QString &archivePath, const QString &targetFolder,
                                     const BeforeWrite &beforeWrite)
{
    // On a device of our own, so that the archive can be mapped and its
    // entries read in place (MappedArchive, InPlaceEntry).
    QFile file(archivePath);
    file.open(QIODevice::ReadOnly);
    if (SolidArchive::isSolid(file))
        return Extraction(targetFolder, beforeWrite).runSolid(SolidArchive(file), archivePath);
    // The archive only borrows file, which is declared before it and so outlives it.
    QuaZip archive(&file);
    archive.setFileNameCodec(ArchiveNameCodec::instance());
    return extract(archive, targetFolder, beforeWrite);
}

ExtractionResult JlCompress::extract(QuaZip &archive, const QString &targetFolder, const BeforeWrite &beforeWrite)
{
    return Extraction(archive, targetFolder, beforeWrite).run();
}

QStringList JlCompress::extractArchive(const QString &archivePath, const QString &targetFolder)
{
    return extract(archivePath, targetFolder).written;
}

QStringList JlCompress::extractArchive(QuaZip &archive, const QString &targetFolder)
{
    return extract(archive, targetFolder).written;
}

bool JlCompress::extractFile(QuaZip *archive, const QString &entryName, const QString &destination)
{
    if (!archive)
        return false;
    // The destination's own folder serves as the target folder, and nobody is told before the
    // write.
    return Extraction(*archive, QFileInfo(destination).absolutePath(), {}).runOne(entryName, destination).ok();
}

bool JlCompress::extractEntry(const QString &archivePath, const QString &entryName, const QString &destination)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (!SolidArchive::isSolid(file)) {
        // Read in place and checked as the whole extraction does.
        QuaZip archive(&file);
        archive.setFileNameCodec(ArchiveNameCodec::instance());
        // extractFile() also returns true for a file it tolerated as in use and for a folder, so
        // only a file that is really there afterwards counts. An existing destination is refused
        // before anything is opened.
        const bool written = !QFileInfo::exists(destination) && archive.open(QuaZip::mdUnzip)
            && extractFile(&archive, entryName, destination) && QFileInfo(destination).isFile();
        archive.close();
        return written;
    }
    QFile out(destination);
    // NewOnly fails when the destination exists, so the remove() below can only hit a file created
    // here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QFile::Permissions permissions;
    // Permissions of 0 leave the file with those it was created with.
    if (writeSolidEntry(SolidArchive(file), entryName, out, &permissions) && out.flush()
        && (!permissions || out.setPermissions(permissions)))
        return true;
    out.remove();
    return false;
}

bool JlCompress::copyStream(QIODevice &source, QIODevice &destination)
{
    QByteArray buffer(Extraction::StreamBufferSize, Qt::Uninitialized);
    while (!source.atEnd()) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        // A read of 0 bytes before the end counts as a failure too, or the loop could go on
        // without progress.
        if (count <= 0 || destination.write(buffer.constData(), count) != count)
            return false;
    }
    return true;
}

bool JlCompress::removeFiles(const QStringList &paths)
{
    // An empty list gives true.
    return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFile::remove(path); });
}

} // namespace Tavio
