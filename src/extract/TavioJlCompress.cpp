#include "extract/TavioJlCompress.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/Extraction.h"
#include "extract/SolidArchive.h"

#include <QFile>
#include <QFileInfo>

#include <quazip.h>

namespace Tavio {

ExtractionResult JlCompress::extract(const QString &archivePath, const QString &targetFolder,
                                     const BeforeWrite &beforeWrite)
{
    // On a device of our own, so that the archive can be mapped and its
    // entries read in place (MappedArchive, InPlaceEntry).
    QFile file(archivePath);
    file.open(QIODevice::ReadOnly);
    if (SolidArchive::isSolid(file))
        return Extraction(targetFolder, beforeWrite).runSolid(SolidArchive(file), archivePath);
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
    return Extraction(*archive, QFileInfo(destination).absolutePath(), {}).runOne(entryName, destination).ok();
}

bool JlCompress::copyStream(QIODevice &source, QIODevice &destination)
{
    QByteArray buffer(Extraction::StreamBufferSize, Qt::Uninitialized);
    while (!source.atEnd()) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count <= 0 || destination.write(buffer.constData(), count) != count)
            return false;
    }
    return true;
}

bool JlCompress::removeFiles(const QStringList &paths)
{
    return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFile::remove(path); });
}

} // namespace Tavio
