#include "extract/Extraction.h"

#include "extract/EntryName.h"
#include "extract/MappedArchive.h"

#include "log/Log.h"
#include "platform/Platform.h"

#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <unzip.h>

#include <libdeflate.h>

namespace {

using Failure = Tavio::ExtractionResult::Failure;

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

// What to name when the archive as a whole fails.
QString pathOf(QuaZip &archive)
{
    const auto *file = qobject_cast<QFileDevice *>(archive.getIoDevice());
    return file ? file->fileName() : archive.getZipName();
}

quint64 sizeOf(QuaZip &archive)
{
    const QIODevice *device = archive.getIoDevice();
    return quint64(qMax<qint64>(0, device ? device->size() : QFileInfo(archive.getZipName()).size()));
}

// Where a destination's folders end: the folder itself for a folder entry.
QString folderOf(const QString &destination, bool isFolder)
{
    const QFileInfo info(destination);
    return QDir::cleanPath(isFolder ? info.absoluteFilePath() : info.absolutePath());
}

} // namespace

namespace Tavio {

Extraction::Extraction(QuaZip &archive, const QString &targetFolder, const BeforeWrite &beforeWrite)
    : m_archive(archive)
    , m_target(targetFolder)
    , m_beforeWrite(beforeWrite)
    , m_folder(targetFolder, [this](const QString &path, bool isFolder) { announce(path, isFolder); })
{
}

Extraction::Extraction(const QString &targetFolder, const BeforeWrite &beforeWrite)
    : m_noArchive(std::make_unique<QuaZip>())
    , m_archive(*m_noArchive)
    , m_target(targetFolder)
    , m_beforeWrite(beforeWrite)
    , m_folder(targetFolder, [this](const QString &path, bool isFolder) { announce(path, isFolder); })
{
}

Extraction::~Extraction() = default;

ExtractionResult Extraction::run()
{
    if (!m_archive.open(QuaZip::mdUnzip)) {
        fail(0, Failure::Archive, pathOf(m_archive));
        return result();
    }
    m_mapped = std::make_unique<MappedArchive>(m_archive);
    m_archiveSize = sizeOf(m_archive);
    walk();
    drain();
    m_archive.close();
    if (m_archive.getZipError() != UNZ_OK)
        fail(entryCount(), Failure::Archive, pathOf(m_archive));
    if (hasFailed()) {
        undoAfter(m_failure.index);
        rollBack(m_failure.index);
    }
    return result();
}

ExtractionResult Extraction::runOne(const QString &entryName, const QString &destination)
{
    if (m_archive.getMode() != QuaZip::mdUnzip || (!entryName.isEmpty() && !m_archive.setCurrentFile(entryName))) {
        fail(0, Failure::Archive, destination);
        return result();
    }
    m_mapped = std::make_unique<MappedArchive>(m_archive);
    m_archiveSize = sizeOf(m_archive);
    if (walkEntry(0, destination))
        drain();
    return result();
}

void Extraction::walk()
{
    bool more = m_archive.goToFirstFile();
    for (int index = 0; more; ++index) {
        if (!walkEntry(index))
            return;
        more = m_archive.goToNextFile();
    }
    // goToNextFile() also ends the walk on a damaged central directory; only
    // the error code tells that from the last entry.
    if (entryCount() == 0 || m_archive.getZipError() != UNZ_OK)
        fail(entryCount(), Failure::Archive, pathOf(m_archive));
}

// The entry's destination is in the target folder unless the caller chose
// it (to).
bool Extraction::walkEntry(int index, const QString &to)
{
    // An entry written meanwhile failed: nothing after it matters.
    if (hasFailed())
        return false;
    // Also the name: getCurrentFileName() pads a long name with whatever
    // memory holds.
    QuaZipFileInfo64 info;
    const bool readable = m_archive.getCurrentFileInfo(&info);
    Entry added;
    added.name = info.name;
    add(added);
    if (!readable)
        return fail(index, Failure::Archive, pathOf(m_archive));
    // Checked before the name becomes a path: ":x" would be one of Qt's
    // resources, "C:x" a path on another drive.
    if (to.isEmpty() && !EntryName::isSafe(info.name)) {
        DEBUG_LINE << "refused entry name" << info.name;
        return fail(index, Failure::UnsafeEntry, QString());
    }
    Entry &entry = this->entry(index);
    entry.destination = to.isEmpty() ? m_target.absoluteFilePath(info.name) : to;
    entry.isFolder = entry.destination.endsWith(QLatin1Char('/'));
    DEBUG_LINE << "~~~~~~~~~~~" << entry.name << entry.destination;

    // Known before anything is created, so that a link entry leaves no trace.
    if (isSymbolicLink(info))
        return fail(index, Failure::UnsafeEntry, QString());
    QuaZipFile file(&m_archive);
    if (!read(index, info, file))
        return false;
    // Entries read through QuaZipFile are written at once, in turn.
    if ((!entry.inPlace || meetsGathered(entry)) && !drain())
        return false;
    if (!prepare(index))
        return false;
    if (entry.isFolder)
        return true;
    if (entry.inPlace) {
        gather(index);
        return true;
    }
    return writeDecoded(index, file);
}

// Opens the entry; raw when its data can be read where it lies.
bool Extraction::read(int index, const QuaZipFileInfo64 &info, QuaZipFile &file)
{
    Entry &entry = this->entry(index);
    entry.permissions = unixPermissions(info);
    entry.size = info.uncompressedSize;
    entry.inPlace = InPlaceEntry::canRead(*m_mapped, info);
    if (!file.open(QIODevice::ReadOnly, nullptr, nullptr, entry.inPlace) || file.getZipError() != UNZ_OK)
        return fail(index, Failure::Archive, entry.destination);
    // QuaZipFile reads an empty entry's data no matter where they would lie.
    const quint64 offset = unzGetCurrentFileZStreamPos64(m_archive.getUnzFile());
    if (offset > m_archiveSize || info.compressedSize > m_archiveSize - offset)
        return fail(index, Failure::Archive, entry.destination);
    if (entry.inPlace)
        entry.data = InPlaceEntry(*m_mapped, m_archive, info);
    return true;
}

bool Extraction::prepare(int index)
{
    Entry &entry = this->entry(index);
    entry.folder = m_folder.open(folderOf(entry.destination, entry.isFolder), index);
    if (!entry.folder.isOpen()) {
        if (!m_folder.linkFound().isEmpty())
            return fail(index, Failure::LinkInTheWay, m_folder.linkFound());
        return fail(index, Failure::CreateFolder, entry.destination, QFileDevice::NoError, m_folder.errorText());
    }
    return entry.isFolder ? prepareFolder(index) : prepareFile(index);
}

bool Extraction::prepareFolder(int index)
{
    Entry &entry = this->entry(index);
    if (entry.permissions) {
        entry.folderModeBefore = entry.folder.permissions();
        entry.folderModeChanged = entry.folder.setPermissions(entry.permissions);
    }
    entry.state = Entry::State::Written;
    if (m_gathered)
        m_gathered->addDone(index);
    return true;
}

bool Extraction::prepareFile(int index)
{
    Entry &entry = this->entry(index);
    entry.fileName = QFileInfo(entry.destination).fileName();
    const OpenFolder::Kind kind = entry.folder.status(entry.fileName).kind;
    if (kind == OpenFolder::Kind::Link)
        return fail(index, Failure::LinkInTheWay, entry.destination);
    entry.existed = kind != OpenFolder::Kind::Missing;
    return true;
}

// Whether the entry's destination, or a folder on its way, is the
// destination of a file gathered but not yet written.
bool Extraction::meetsGathered(const Entry &entry) const
{
    const QString key = EntryName::key(entry.name);
    for (int slash = key.indexOf(QLatin1Char('/')); slash > 0; slash = key.indexOf(QLatin1Char('/'), slash + 1)) {
        if (m_gatheredKeys.contains(key.left(slash)))
            return true;
    }
    return m_gatheredKeys.contains(key);
}

// The threads start writing with the first file gathered, while the walk
// goes on.
void Extraction::gather(int index)
{
    const Entry &entry = this->entry(index);
    JobQueue::Job job;
    job.index = index;
    job.size = entry.data.size();
    job.streams = !entry.data.isStored() && job.size > quint64(WholeEntryMemory);
    job.memory = entry.data.isStored() || job.streams ? 0 : qint64(job.size);
    job.ordered = entry.existed;
    m_gatheredKeys.insert(EntryName::key(entry.name));
    if (!m_gathered) {
        m_gathered = std::make_unique<JobQueue>(index, WholeEntryMemory);
        m_gathered->add(job);
        for (int i = 0; i < m_helpers; ++i)
            m_threads.emplace_back([this] { work(); });
        return;
    }
    m_gathered->add(job);
}

// Writes the files gathered, with the threads. False when the extraction
// failed.
bool Extraction::drain()
{
    if (m_gathered) {
        m_gathered->close();
        work();
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
        m_gathered.reset();
    }
    m_gatheredKeys.clear();
    return !hasFailed();
}

void Extraction::work()
{
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    QByteArray buffer;
    while (JobQueue::Job *job = m_gathered->take(buffer))
        runJob(*job, buffer, decompressor);
    m_gathered->leave(buffer);
    libdeflate_free_decompressor(decompressor);
}

void Extraction::runJob(JobQueue::Job &job, QByteArray &buffer, libdeflate_decompressor *decompressor)
{
    Entry &entry = this->entry(job.index);
    if (job.data) {
        // It waited for its turn, which has come.
        m_gathered->finish(job, writeData(job.index, job.data));
        return;
    }
    if (job.streams) {
        m_gathered->finish(job, writeStreamed(job.index));
        return;
    }
    // The data are checked before the destination is touched.
    const char *data = entry.data.isStored() ? entry.data.storedData() : buffer.data();
    if (!entry.data.isStored() && !entry.data.inflateInto(buffer.data(), decompressor))
        data = nullptr;
    if (!data) {
        fail(job.index, Failure::Archive, entry.destination);
        m_gathered->finish(job, false);
        return;
    }
    if (m_gathered->isCancelled(job.index)) {
        m_gathered->skip(job);
        return;
    }
    if (!m_gathered->waitsForTurn(job, buffer, data))
        m_gathered->finish(job, writeData(job.index, data));
}

bool Extraction::writeData(int index, const char *data)
{
    Entry &entry = this->entry(index);
    NewFile file(entry.folder, entry.fileName);
    if (!begin(index, file))
        return entry.state == Entry::State::InUse;
    if (!file.write(data, qint64(entry.size))) {
        file.discard();
        return failFile(index, Failure::WriteFile, file);
    }
    return put(index, file);
}

bool Extraction::writeStreamed(int index)
{
    Entry &entry = this->entry(index);
    NewFile file(entry.folder, entry.fileName);
    if (!begin(index, file))
        return entry.state == Entry::State::InUse;
    const auto write = [&file](const char *data, qint64 count) { return file.write(data, count); };
    const InPlaceEntry::Outcome outcome = entry.data.stream(write, StreamBufferSize);
    if (outcome != InPlaceEntry::Outcome::Done) {
        file.discard();
        return failFile(index, outcome == InPlaceEntry::Outcome::Stopped ? Failure::WriteFile : Failure::Archive, file);
    }
    return put(index, file);
}

// QuaZipFile compares the checksum when the entry is closed.
bool Extraction::writeDecoded(int index, QuaZipFile &source)
{
    Entry &entry = this->entry(index);
    NewFile file(entry.folder, entry.fileName);
    if (!begin(index, file))
        return entry.state == Entry::State::InUse;
    // A read that fails may still have taken the entry to its end.
    QByteArray buffer(StreamBufferSize, Qt::Uninitialized);
    Failure failure = Failure::None;
    while (failure == Failure::None && !source.atEnd()) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count <= 0)
            failure = Failure::Archive;
        else if (!file.write(buffer.constData(), count))
            failure = Failure::WriteFile;
    }
    if (failure == Failure::None) {
        source.close();
        if (source.getZipError() != UNZ_OK)
            failure = Failure::Archive;
    }
    if (failure != Failure::None) {
        file.discard();
        return failFile(index, failure, file);
    }
    return put(index, file);
}

// The destination is looked at once more, in its open folder, just before
// the new file is made: a link may have taken its place since the walk
// passed it. It would only be replaced, but it says that someone is at work
// in the folder.
bool Extraction::begin(int index, NewFile &file)
{
    Entry &entry = this->entry(index);
    if (!entry.announced) {
        announce(entry.destination, false);
        entry.announced = true;
    }
    if (entry.folder.status(entry.fileName).kind == OpenFolder::Kind::Link)
        return fail(index, Failure::LinkInTheWay, entry.destination);
    if (file.open())
        return true;
    return tolerate(index) || failFile(index, Failure::OpenFile, file);
}

// Renames the written file over its destination. One that cannot be
// replaced (held by a running program) fails the extraction unless it may
// stay in use.
bool Extraction::put(int index, NewFile &file)
{
    Entry &entry = this->entry(index);
    if (!file.commit(entry.permissions))
        return tolerate(index) || failFile(index, file.isBusy() ? Failure::OpenFile : Failure::WriteFile, file);
    entry.createdFile = !entry.existed;
    entry.state = Entry::State::Written;
    return true;
}

// A tolerated file stays as it was on disk.
bool Extraction::tolerate(int index)
{
    Entry &entry = this->entry(index);
    if (!EntryName::mayStayInUse(entry.name, entry.destination))
        return false;
    DEBUG_LINE << entry.destination << " no return false";
    entry.state = Entry::State::InUse;
    return true;
}

// Keeps the first failure in archive order; always false.
bool Extraction::fail(int index, ExtractionResult::Failure kind, const QString &path,
                      QFileDevice::FileError fileError, const QString &errorText)
{
    if (index < entryCount())
        entry(index).state = Entry::State::Failed;
    std::lock_guard<std::mutex> locker(m_failing);
    if (index < m_failure.index)
        m_failure = { index, kind, path, fileError, errorText };
    return false;
}

bool Extraction::failFile(int index, ExtractionResult::Failure kind, const NewFile &file)
{
    Entry &entry = this->entry(index);
    entry.createdFile = false;
    return fail(index, kind, entry.destination, file.error(), file.errorText());
}

bool Extraction::hasFailed() const
{
    std::lock_guard<std::mutex> locker(m_failing);
    return m_failure.index != INT_MAX;
}

void Extraction::add(const Entry &entry)
{
    std::lock_guard<std::mutex> locker(m_adding);
    m_entries.push_back(entry);
}

Extraction::Entry &Extraction::entry(int index)
{
    std::lock_guard<std::mutex> locker(m_adding);
    return m_entries[size_t(index)];
}

int Extraction::entryCount() const
{
    std::lock_guard<std::mutex> locker(m_adding);
    return int(m_entries.size());
}

void Extraction::announce(const QString &path, bool isFolder)
{
    if (!m_beforeWrite)
        return;
    std::lock_guard<std::mutex> locker(m_announcing);
    m_beforeWrite(path, isFolder);
}

// What was done ahead for the entries after the failing one.
void Extraction::undoAfter(int index)
{
    for (int i = int(m_entries.size()) - 1; i > index; --i) {
        Entry &entry = m_entries[i];
        if (entry.createdFile && entry.state == Entry::State::Written && entry.folder.removeFile(entry.fileName))
            entry.state = Entry::State::Pending;
        if (entry.isFolder) {
            if (entry.folderModeChanged)
                entry.folder.setPermissions(entry.folderModeBefore);
            entry.state = Entry::State::Pending;
        }
        // Windows removes a folder only once nothing holds it open.
        entry.folder = OpenFolder();
    }
    m_folder.removeCreatedAfter(index);
}

// Removes the written entries as files, in archive order, until one cannot
// be removed: a folder entry always ends it.
void Extraction::rollBack(int failed)
{
    for (int i = 0; i < failed && i < int(m_entries.size()); ++i) {
        Entry &entry = m_entries[i];
        if (entry.isFolder || !entry.folder.removeFile(entry.fileName))
            return;
        entry.state = Entry::State::Pending;
    }
}

ExtractionResult Extraction::result() const
{
    ExtractionResult result;
    for (const Entry &entry : m_entries) {
        if (entry.state == Entry::State::Written && !entry.isFolder)
            result.writtenFiles << entry.destination;
        else if (entry.state == Entry::State::InUse)
            result.tolerated << entry.destination;
        if (!hasFailed())
            result.written << entry.destination;
    }
    result.createdFolders = m_folder.created();
    if (hasFailed()) {
        result.failure = m_failure.kind;
        if (m_failure.index < int(m_entries.size()))
            result.entryName = m_entries.at(m_failure.index).name;
        result.failedPath = m_failure.path;
        result.fileError = m_failure.fileError;
        result.errorText = m_failure.errorText;
    }
    return result;
}

} // namespace Tavio
