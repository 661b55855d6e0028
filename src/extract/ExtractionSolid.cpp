// The solid payload's side of Extraction: its walk and its writes. What
// they share with the ZIP's side (entries, prepare(), writeData(), begin(),
// put(), the failure, the undo and the rollback) lives in Extraction.cpp.

#include "extract/Extraction.h"

#include "extract/EntryName.h"
#include "extract/SolidArchive.h"
#include "extract/SolidFrames.h"

#include "log/Log.h"

#include <quazip.h>

#include <libdeflate.h>

namespace Tavio {

ExtractionResult Extraction::runSolid(const SolidArchive &solid, const QString &path)
{
    if (!solid.isValid() || solid.entries().isEmpty()) {
        fail(0, ExtractionResult::Failure::Archive, path);
        return result();
    }
    {
        // The calling thread writes; every core decodes.
        SolidFrames frames(solid, m_helpers + 1);
        for (int index = 0; index < solid.entries().size(); ++index) {
            if (!walkSolidEntry(index, solid, frames))
                break;
        }
    }
    if (hasFailed()) {
        undoAfter(m_failure.index);
        rollBack(m_failure.index);
    }
    return result();
}

bool Extraction::walkSolidEntry(int index, const SolidArchive &solid, SolidFrames &frames)
{
    const SolidArchive::Entry &listed = solid.entries().at(index);
    Entry added;
    added.name = listed.name;
    add(added);
    // As for a ZIP's entries (walkEntry).
    if (!EntryName::isSafe(listed.name)) {
        DEBUG_LINE << "refused entry name" << listed.name;
        return fail(index, ExtractionResult::Failure::UnsafeEntry, QString());
    }
    Entry &entry = this->entry(index);
    entry.destination = m_target.absoluteFilePath(listed.name);
    entry.isFolder = entry.destination.endsWith(QLatin1Char('/'));
    DEBUG_LINE << "~~~~~~~~~~~" << entry.name << entry.destination;
    if (listed.isSymbolicLink())
        return fail(index, ExtractionResult::Failure::UnsafeEntry, QString());
    entry.permissions = listed.permissions();
    entry.size = listed.size;
    if (!prepare(index))
        return false;
    return entry.isFolder || writeSolid(index, solid, frames);
}

// A file that lies whole in one frame is checked before its destination is
// touched, as a ZIP entry inflated whole is; one that goes on into the next
// frame is checked as it is written.
bool Extraction::writeSolid(int index, const SolidArchive &solid, SolidFrames &frames)
{
    const SolidArchive::Entry &listed = solid.entries().at(index);
    Entry &entry = this->entry(index);
    quint64 available = 0;
    const char *data = listed.size == 0 ? "" : frames.at(listed.offset, available);
    if (listed.size > 0 && data && available < listed.size)
        return writeSolidStreamed(index, solid, frames);
    if (!data || libdeflate_crc32(0, data, size_t(listed.size)) != listed.crc)
        return fail(index, ExtractionResult::Failure::Archive, entry.destination);
    return writeData(index, data);
}

bool Extraction::writeSolidStreamed(int index, const SolidArchive &solid, SolidFrames &frames)
{
    const SolidArchive::Entry &listed = solid.entries().at(index);
    Entry &entry = this->entry(index);
    NewFile file(entry.folder, entry.fileName);
    if (!begin(index, file))
        return entry.state == Entry::State::InUse;
    quint32 crc = 0;
    for (quint64 done = 0; done < listed.size;) {
        quint64 available = 0;
        const char *data = frames.at(listed.offset + done, available);
        const quint64 count = qMin(available, listed.size - done);
        if (!data) {
            file.discard();
            return failFile(index, ExtractionResult::Failure::Archive, file);
        }
        crc = libdeflate_crc32(crc, data, size_t(count));
        if (!file.write(data, qint64(count))) {
            file.discard();
            return failFile(index, ExtractionResult::Failure::WriteFile, file);
        }
        done += count;
    }
    if (crc != listed.crc) {
        file.discard();
        return failFile(index, ExtractionResult::Failure::Archive, file);
    }
    return put(index, file);
}

} // namespace Tavio
