/*
 * Fills the entry list once, in the constructor, from either of two archive formats, and names()
 * copies from it; a zip walk that breaks off midway keeps the entries read so far but leaves the
 * listing invalid.
 */
#include "payload/PayloadListing.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/SolidArchive.h"

#include <quazip.h>
#include <quazipfileinfo.h>

PayloadListing::PayloadListing(const QString &archivePath)
{
    QFile file(archivePath);
    if (file.open(QIODevice::ReadOnly) && Tavio::SolidArchive::isSolid(file)) {
        const Tavio::SolidArchive solid(file);
        for (const Tavio::SolidArchive::Entry &entry : solid.entries())
            m_entries.append({ entry.name, qint64(entry.size) });
        m_valid = solid.isValid();
        return;
    }
    QuaZip archive(archivePath);
    archive.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    if (!archive.open(QuaZip::mdUnzip))
        return;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            return;
        m_entries.append({ info.name, qint64(info.uncompressedSize) });
    }
    // goToNextFile() returns false at the ordinary end of the list as well as on an error, so only
    // the error code tells a complete walk from a broken one.
    m_valid = archive.getZipError() == UNZ_OK;
}

QStringList PayloadListing::names() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        names.append(entry.name);
    return names;
}
