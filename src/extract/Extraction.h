#pragma once

#include "extract/ExtractionResult.h"
#include "extract/InPlaceEntry.h"
#include "extract/JobQueue.h"
#include "extract/TargetFolder.h"
#include "platform/NewFile.h"
#include "platform/OpenFolder.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QuaZip;
class QuaZipFile;
struct QuaZipFileInfo64;

namespace Tavio {

class MappedArchive;
class SolidArchive;
class SolidFrames;

// One extraction of an archive into a folder (see JlCompress::extract).
//
// It walks the archive in order on the calling thread: checks each entry's
// name, the way to its destination and the folders it needs, creating them.
// Files whose data lie in place in the mapped archive are gathered for the
// other cores to inflate and write while the walk goes on (JobQueue); the
// calling thread joins them when the walk is done. Other files are read
// through QuaZipFile one after the other. Before an entry whose destination
// meets one already gathered (the same file, or a file where a folder is to
// go), the gathered ones are written first, as the order of the archive
// wants.
//
// Every file is written anew under a temporary name in its open folder and
// renamed over its destination (NewFile): what stood there, a link or a file
// with other names among them, is replaced, never written through.
//
// After a failure the disk is left as an extraction in archive order leaves
// it: what was done for entries after the failing one is undone (new files
// and folders removed, folder permissions put back), then the written files
// from the start of the archive up to its first folder entry are removed.
// A file's data inflated whole are checked before its destination is
// touched, so damaged data leave an older file there as it was; data that
// stream (too large to hold, or read through QuaZipFile) are checked as they
// are written, and the half-written file is removed.
class Extraction
{
public:
    using BeforeWrite = std::function<void(const QString &localPath, bool isFolder)>;

    // Entries up to this size are inflated whole; what all threads hold of
    // them together stays within it too. Larger ones stream through zlib.
    static constexpr qint64 WholeEntryMemory = 32 * 1024 * 1024;
    static constexpr int StreamBufferSize = 256 * 1024;

    Extraction(QuaZip &archive, const QString &targetFolder, const BeforeWrite &beforeWrite);
    // For a solid payload (runSolid).
    Extraction(const QString &targetFolder, const BeforeWrite &beforeWrite);
    ~Extraction();

    // Every entry of the archive, which must not be open yet; it is closed
    // on return.
    ExtractionResult run();
    // One entry, the one named or the current one, to a destination of the
    // caller's choosing; the archive must be open for reading.
    ExtractionResult runOne(const QString &entryName, const QString &destination);
    // Every entry of a solid payload at path, in its listing's order
    // (ExtractionSolid.cpp). The files are written one after the other on
    // the calling thread while the other cores decode the frames ahead
    // (SolidFrames), through the same checks, journal and rollback as a
    // ZIP's entries.
    ExtractionResult runSolid(const SolidArchive &solid, const QString &path);

private:
    struct Entry
    {
        enum class State { Pending, Written, InUse, Failed };

        QString name;
        QString destination;
        OpenFolder folder;   // holding the file; the folder itself for a folder entry
        QString fileName;    // in folder
        bool isFolder = false;
        QFileDevice::Permissions permissions;
        bool inPlace = false;
        InPlaceEntry data;
        quint64 size = 0;          // its data's, uncompressed
        bool existed = false;      // something was at the destination before
        bool announced = false;
        State state = State::Pending;
        bool createdFile = false;  // written where nothing was before
        bool folderModeChanged = false;
        QFileDevice::Permissions folderModeBefore;
    };
    struct FirstFailure
    {
        int index = INT_MAX;
        ExtractionResult::Failure kind = ExtractionResult::Failure::None;
        QString path;
        QFileDevice::FileError fileError = QFileDevice::NoError;
        QString errorText;
    };

    void walk();
    bool walkEntry(int index, const QString &to = QString());
    bool read(int index, const QuaZipFileInfo64 &info, QuaZipFile &file);
    bool prepare(int index);
    bool prepareFolder(int index);
    bool prepareFile(int index);
    bool meetsGathered(const Entry &entry) const;
    void gather(int index);
    bool drain();
    void work();
    void runJob(JobQueue::Job &job, QByteArray &buffer, struct libdeflate_decompressor *decompressor);
    bool writeData(int index, const char *data);
    bool writeStreamed(int index);
    bool writeDecoded(int index, QuaZipFile &file);
    bool walkSolidEntry(int index, const SolidArchive &solid, SolidFrames &frames);
    bool writeSolid(int index, const SolidArchive &solid, SolidFrames &frames);
    bool writeSolidStreamed(int index, const SolidArchive &solid, SolidFrames &frames);
    bool begin(int index, NewFile &file);
    bool put(int index, NewFile &file);
    bool tolerate(int index);
    bool fail(int index, ExtractionResult::Failure kind, const QString &path,
              QFileDevice::FileError fileError = QFileDevice::NoError, const QString &errorText = QString());
    bool failFile(int index, ExtractionResult::Failure kind, const NewFile &file);
    bool hasFailed() const;
    void add(const Entry &entry);
    Entry &entry(int index);
    int entryCount() const;
    void announce(const QString &path, bool isFolder);
    void undoAfter(int index);
    void rollBack(int failed);
    ExtractionResult result() const;

    // A solid payload has no ZIP archive: an empty one, never opened, stands
    // in for it.
    std::unique_ptr<QuaZip> m_noArchive;
    QuaZip &m_archive;
    const QDir m_target;
    const BeforeWrite m_beforeWrite;
    // Standard locks, which ThreadSanitizer sees; Qt 5's QMutex takes its
    // fast path in atomics of its own.
    std::mutex m_announcing;
    TargetFolder m_folder;
    std::unique_ptr<MappedArchive> m_mapped;
    quint64 m_archiveSize = 0;
    // Added to by the walk while the threads that write read them; a deque
    // keeps them in place.
    std::deque<Entry> m_entries;
    mutable std::mutex m_adding;
    std::unique_ptr<JobQueue> m_gathered;
    QSet<QString> m_gatheredKeys;
    // The calling thread works too.
    const int m_helpers = QThread::idealThreadCount() - 1;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_failing;
    FirstFailure m_failure;
};

} // namespace Tavio
