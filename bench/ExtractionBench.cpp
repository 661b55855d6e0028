// Times the payload extraction against its peers on the same archive.
//
// First the real path, as the installer meets it: a new process whose own
// file carries the archive, none of it in the process's memory yet, so that
// every page is faulted in on first touch. Twice: with the file in the page
// cache, as a program just downloaded or copied is (the headline), and with
// the file dropped from the page cache before each run, so that every page
// comes from the disk too. Each round runs, in turn:
//   ours       a fresh copy of this program extracting its embedded archive;
//   floor      the same copy inflating every entry with libdeflate on all
//              cores, nothing checked or written, its pages asked for ahead
//              as ours asks (Platform::prefetch);
//   written    the floor writing each entry to a plain new file in one
//              folder, nothing checked, named or renamed: what putting the
//              bytes into files costs on top of inflating them;
//   bsdtar     "bsdtar -xf" on a copy of the archive, cached or dropped
//              from the page cache in the same way.
// ours, floor and written time themselves from the start of the work, bsdtar
// is timed from its start.
//
// Then, with the archive in memory, each round extracts the archive into a new empty folder with, in turn:
//   ours       Tavio::JlCompress::extractArchive on the archive where the
//              installer reads it (the embedded resource unless --archive
//              names a file);
//   unzip      "unzip -q" on a copy of the archive written to disk;
//   bsdtar     "bsdtar -xf" on the same copy;
//   zlib       every entry's compressed data inflated into memory with zlib
//              on one core, straight from the bytes ours reads, nothing
//              checked or written;
//   ldef-1, ldef-all
//              the same with libdeflate, each entry whole, on one core and
//              on all cores (largest entries first): the floor no
//              extraction can go below;
//   ours-disk, ldef-all-disk
//              ours and the floor on all cores again, reading the copy on
//              disk, each mapping it anew as ours does (the embedded archive
//              stays mapped with the program).
// Output folders live next to the copy, on one file system, and are deleted
// and synced between runs, outside the timing. The report gives medians,
// ratios and the peak anonymous memory of one more run of ours.

#include "extract/Extraction.h"
#include "extract/TavioJlCompress.h"
#include "platform/Platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// -- the floors --------------------------------------------------------------

quint16 le16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

struct PackedEntry
{
    const uchar *data;
    quint32 packed;
    quint32 size;
    bool deflated;
};

// The entries of an archive in memory, from its central directory, largest
// first; empty when the archive is not what the payload is (plain ZIP, no
// ZIP64).
QVector<PackedEntry> entriesOf(const uchar *zip, qint64 size)
{
    qint64 eocd = size - 22;
    while (eocd >= 0 && le32(zip + eocd) != 0x06054b50)
        --eocd;
    if (eocd < 0)
        return {};
    const int count = le16(zip + eocd + 10);
    qint64 central = le32(zip + eocd + 16);
    QVector<PackedEntry> entries;
    for (int i = 0; i < count; ++i) {
        const uchar *header = zip + central;
        if (le32(header) != 0x02014b50)
            return {};
        const quint32 local = le32(header + 42);
        const uchar *data = zip + local + 30 + le16(zip + local + 26) + le16(zip + local + 28);
        entries.append({ data, le32(header + 20), le32(header + 24), le16(header + 10) == Z_DEFLATED });
        central += 46 + le16(header + 28) + le16(header + 30) + le16(header + 32);
    }
    std::sort(entries.begin(), entries.end(), [](const PackedEntry &a, const PackedEntry &b) { return a.size > b.size; });
    return entries;
}

// zlib inflates every deflated entry into one reused buffer.
bool zlibInflateAll(const QVector<PackedEntry> &entries)
{
    static QByteArray buffer(1 << 20, Qt::Uninitialized);
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    for (const PackedEntry &entry : entries) {
        if (!entry.deflated)
            continue;
        inflateReset(&stream);
        stream.next_in = const_cast<uchar *>(entry.data);
        stream.avail_in = entry.packed;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<uchar *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
        }
        if (status != Z_STREAM_END)
            return false;
    }
    inflateEnd(&stream);
    return true;
}

// Writes count bytes to a new file at path, nothing checked or renamed.
bool writeNewFile(const QByteArray &path, const char *data, size_t count)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    while (ok && count > 0) {
        const ssize_t written = ::write(fd, data, count);
        ok = written > 0;
        data += ok ? written : 0;
        count -= ok ? size_t(written) : 0;
    }
    return fd >= 0 && ::close(fd) == 0 && ok;
}

// libdeflate inflates every deflated entry whole on the given number of
// threads, each taking the largest entry left into a buffer of its own; with
// a folder, each entry is then written there as a file named by its number.
bool libdeflateInflateAll(const QVector<PackedEntry> &entries, int threads, const QString &writeTo = {})
{
    const QByteArray folder = QFile::encodeName(writeTo);
    std::atomic<int> next{ 0 };
    std::atomic<bool> ok{ true };
    const auto work = [&] {
        libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
        QByteArray buffer;
        for (int i = next++; i < entries.size(); i = next++) {
            const PackedEntry &entry = entries.at(i);
            if (!entry.deflated)
                continue;
            if (buffer.size() < int(entry.size))
                buffer = QByteArray(int(entry.size), Qt::Uninitialized);
            if (libdeflate_deflate_decompress(decompressor, entry.data, entry.packed, buffer.data(), entry.size, nullptr)
                != LIBDEFLATE_SUCCESS)
                ok = false;
            else if (!folder.isEmpty() && !writeNewFile(folder + '/' + QByteArray::number(i), buffer.constData(), entry.size))
                ok = false;
        }
        libdeflate_free_decompressor(decompressor);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return ok;
}

// -- memory --------------------------------------------------------------------

qint64 anonymousKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs work while a second thread samples the resident anonymous memory
// every millisecond; returns the highest sample.
qint64 peakAnonymousKiB(const std::function<void()> &work)
{
    std::atomic<bool> done{ false };
    std::atomic<qint64> peak{ anonymousKiB() };
    std::thread sampler([&] {
        while (!done) {
            peak = std::max<qint64>(peak, anonymousKiB());
            usleep(1000);
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max<qint64>(peak, anonymousKiB());
}

// Extracts the archive once into a folder of work and prints the anonymous
// memory before and at the peak.
int printPeakMemory(const QString &archive, const QString &work)
{
    const qint64 before = anonymousKiB();
    bool ok = false;
    const qint64 peak = peakAnonymousKiB([&] { ok = Tavio::JlCompress::extract(archive, work + QStringLiteral("/out")).ok(); });
    std::printf("%lld %lld\n", before, peak);
    return ok ? 0 : 1;
}

// -- the real path -------------------------------------------------------------

// Drops the file's pages from the page cache, once they are on the disk, so
// that the next reader takes them from the disk. Pages that a running process
// maps stay; none does here.
bool dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// The share of the file's pages in the page cache, to show that the drop
// worked; -1 when it cannot be told.
double cachedShare(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    void *mapped = ::mmap(nullptr, size_t(file.size()), PROT_READ, MAP_SHARED, file.handle(), 0);
    if (mapped == MAP_FAILED)
        return -1;
    std::vector<unsigned char> pages(size_t((file.size() + page - 1) / page));
    const bool known = ::mincore(mapped, size_t(file.size()), pages.data()) == 0;
    ::munmap(mapped, size_t(file.size()));
    const auto cached = std::count_if(pages.cbegin(), pages.cend(), [](unsigned char p) { return p & 1; });
    return known ? double(cached) / double(pages.size()) : -1;
}

// In the fresh copy of this program: extracts the embedded archive (ours),
// only inflates its entries (floor), or inflates them and writes each to a
// plain new file (written), and prints the seconds it took.
int runCold(const QString &what, const QString &work)
{
    const QString folder = work + QStringLiteral("/out-cold");
    if (what == QLatin1String("written") && !QDir().mkpath(folder))
        return 1;
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (what == QLatin1String("ours")) {
        ok = Tavio::JlCompress::extract(QStringLiteral(":/ReleaseBin/Tavio.zip"), folder).ok();
    } else {
        QFile resource(QStringLiteral(":/ReleaseBin/Tavio.zip"));
        const uchar *bytes = resource.open(QIODevice::ReadOnly) ? resource.map(0, resource.size()) : nullptr;
        // Read the way ours reads it (MappedArchive).
        if (bytes)
            Platform::prefetch(bytes, resource.size());
        ok = bytes
            && libdeflateInflateAll(entriesOf(bytes, resource.size()), QThread::idealThreadCount(),
                                    what == QLatin1String("written") ? folder : QString());
    }
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    return ok ? 0 : 1;
}

// -- runs ----------------------------------------------------------------------

struct Contender
{
    QString name;
    std::function<bool(const QString &folder)> run;
    QVector<double> seconds;
    QVector<double> cpuSeconds; // of the processes it ran, user and system
};

// User and system time of the ended child processes so far.
double childCpuSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // No questions: a tool that asks one reads the end of its input.
    process.closeWriteChannel();
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void clearFolder(const QString &folder)
{
    QDir(folder).removeRecursively();
    ::sync();
}

QStringList treeOf(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        paths << QDir(root).relativeFilePath(it.filePath()) + QLatin1Char(' ') + QString::number(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    paths.sort();
    return paths;
}

// Prints each contender's median, minimum and maximum, and returns the medians.
QHash<QString, double> printTable(const QVector<Contender> &contenders)
{
    const bool cpu = !contenders.isEmpty() && !contenders.first().cpuSeconds.isEmpty();
    out << qSetFieldWidth(14) << Qt::left << "" << qSetFieldWidth(12) << Qt::right
        << "median s" << "min s" << "max s" << (cpu ? "cpu s" : "") << qSetFieldWidth(0) << "\n";
    QHash<QString, double> medians;
    for (const Contender &c : contenders) {
        const auto [lo, hi] = std::minmax_element(c.seconds.cbegin(), c.seconds.cend());
        medians.insert(c.name, median(c.seconds));
        out << qSetFieldWidth(14) << Qt::left << c.name << qSetFieldWidth(12) << Qt::right << Qt::fixed
            << qSetRealNumberPrecision(3) << median(c.seconds) << *lo << *hi;
        if (cpu) {
            medians.insert(c.name + QStringLiteral("-cpu"), median(c.cpuSeconds));
            out << median(c.cpuSeconds);
        }
        out << qSetFieldWidth(0) << "\n";
    }
    return medians;
}

// Runs program with arguments and returns the last line it printed; empty
// when it failed.
QByteArray lastLineOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed().split('\n').last();
}

// Reads the whole file once, so that its pages are in the page cache.
bool readIntoCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        if (file.read(1 << 20).isEmpty() && !file.atEnd())
            return false;
    }
    return true;
}

// The real path: rounds of ours, floor and bsdtar, each a new process, with
// the files in the page cache or (fromDisk) dropped from it; prints the
// table, the ratios and the peak anonymous memory of ours.
bool timeRealPath(const QString &work, const QString &zipCopy, const QString &bsdtar, int rounds, bool fromDisk)
{
    // A copy of its own, so that no running program holds its pages.
    const QString program = work + QStringLiteral("/cold-extraction_bench");
    if (!QFile::copy(QCoreApplication::applicationFilePath(), program)
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "cannot copy the benchmark to %s\n", qPrintable(program));
        return false;
    }
    double cachedBefore = fromDisk ? 0 : 1;
    const auto prepare = [&](const QString &file) {
        if (fromDisk) {
            dropFromCache(file);
            cachedBefore = std::max(cachedBefore, cachedShare(file));
        } else {
            readIntoCache(file);
            cachedBefore = std::min(cachedBefore, cachedShare(file));
        }
    };
    const auto cold = [&](const QString &what) {
        return [&, what](const QString &) {
            prepare(program);
            const QByteArray seconds = lastLineOf(program, { QStringLiteral("--cold"), what, QStringLiteral("--work"), work });
            clearFolder(work + QStringLiteral("/out-cold"));
            return seconds.isEmpty() ? -1.0 : seconds.toDouble();
        };
    };
    const auto bsdtarCold = [&](const QString &) {
        const QString folder = work + QStringLiteral("/out-bsdtar-cold");
        prepare(zipCopy);
        QElapsedTimer timer;
        timer.start();
        const bool ok = QDir().mkpath(folder) && runTool(bsdtar, { QStringLiteral("-xf"), zipCopy, QStringLiteral("-C"), folder });
        const double seconds = timer.nsecsElapsed() / 1e9;
        clearFolder(folder);
        return ok ? seconds : -1.0;
    };
    const std::function<double(const QString &)> runs[] = { cold(QStringLiteral("ours")), cold(QStringLiteral("floor")),
                                                             cold(QStringLiteral("written")), bsdtarCold };
    QVector<Contender> contenders = { { QStringLiteral("ours"), {}, {} }, { QStringLiteral("floor"), {}, {} },
                                      { QStringLiteral("written"), {}, {} }, { QStringLiteral("bsdtar"), {}, {} } };
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < contenders.size(); ++i) {
            const double cpuBefore = childCpuSeconds();
            const double seconds = runs[i](work);
            contenders[i].cpuSeconds << childCpuSeconds() - cpuBefore;
            if (seconds < 0) {
                std::fprintf(stderr, "%s failed on the real path\n", qPrintable(contenders[i].name));
                return false;
            }
            contenders[i].seconds << seconds;
        }
    }
    dropFromCache(program);
    const QList<QByteArray> memory = lastLineOf(program, { QStringLiteral("--memory"), QStringLiteral("--work"), work }).split(' ');
    const qint64 peak = memory.size() == 2 ? memory.at(1).toLongLong() : -1;

    if (fromDisk)
        out << "\nreal path from the disk: a new process extracting the archive it carries, read from the disk on first touch"
            << " (at most " << qSetRealNumberPrecision(1) << Qt::fixed << 100 * cachedBefore << " % cached before a run)\n";
    else
        out << "\nreal path: a new process extracting the archive it carries, its file in the page cache as just downloaded,"
            << " its pages faulted in on first touch (at least " << qSetRealNumberPrecision(1) << Qt::fixed
            << 100 * cachedBefore << " % cached before a run)\n";
    const QHash<QString, double> medians = printTable(contenders);
    const double ours = medians.value(QStringLiteral("ours"));
    out << qSetRealNumberPrecision(2)
        << "ours / bsdtar:                 " << ours / medians.value(QStringLiteral("bsdtar")) << "   (goal <= 0.6)\n"
        << "ours / floor:                  " << ours / medians.value(QStringLiteral("floor")) << "   (goal <= 1.3)\n"
        << "written / floor:               " << medians.value(QStringLiteral("written")) / medians.value(QStringLiteral("floor"))
        << "   (what writing the files alone adds)\n"
        << "ours / written:                " << ours / medians.value(QStringLiteral("written")) << "\n"
        << "cpu time, ours / bsdtar:       " << medians.value(QStringLiteral("ours-cpu")) / medians.value(QStringLiteral("bsdtar-cpu"))
        << "   (with idle cores the wall time gains from the second core; a busy machine shows this)\n"
        << "peak anonymous memory, ours:   " << qSetRealNumberPrecision(1) << peak / 1024.0 << " MiB (goal < 40 MiB)\n"
        << Qt::flush;
    QFile::remove(program);
    return true;
}

// The corpus of real programs (scripts/bench-corpus): each payload's size
// and the extraction of each, ours of the ZIP and of the solid payload,
// bsdtar of the ZIP, and tar with xz and with zstd of the same files.
int compareCorpus(const QString &corpus, const QString &work, int rounds)
{
    const QString zip = corpus + QStringLiteral("/corpus.zip");
    const QString solid = corpus + QStringLiteral("/corpus.solid");
    const QString xz = corpus + QStringLiteral("/corpus.tar.xz");
    const QString zst = corpus + QStringLiteral("/corpus.tar.zst");
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    const QString bsdtar = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    const auto ours = [](const QString &payload) {
        return [payload](const QString &folder) { return Tavio::JlCompress::extract(payload, folder).ok(); };
    };
    const auto untar = [&tar](const QString &archive, const QString &filter) {
        return [&tar, archive, filter](const QString &folder) {
            return QDir().mkpath(folder)
                && runTool(tar, { QStringLiteral("-I"), filter, QStringLiteral("-xf"), archive, QStringLiteral("-C"), folder });
        };
    };
    struct Payload
    {
        QString name;
        QString file;
    };
    QVector<Contender> contenders = {
        { QStringLiteral("zip/ours"), ours(zip), {} },
        { QStringLiteral("zip/bsdtar"), [&](const QString &folder) {
              return QDir().mkpath(folder) && runTool(bsdtar, { QStringLiteral("-xf"), zip, QStringLiteral("-C"), folder });
          }, {} },
        { QStringLiteral("solid/ours"), ours(solid), {} },
        { QStringLiteral("tar.xz"), untar(xz, QStringLiteral("xz -d -T1")), {} },
        { QStringLiteral("tar.zst"), untar(zst, QStringLiteral("zstd -d --long=27")), {} },
    };
    const QVector<Payload> payloads = { { QStringLiteral("ZIP, deflate -9"), zip },
                                        { QStringLiteral("solid, zstd -19, ours"), solid },
                                        { QStringLiteral("tar, xz -9"), xz },
                                        { QStringLiteral("tar, zstd -19 --long=27"), zst } };
    for (const Payload &payload : payloads) {
        if (!QFileInfo::exists(payload.file)) {
            std::fprintf(stderr, "%s is missing: run scripts/bench-corpus\n", qPrintable(payload.file));
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (Contender &c : contenders) {
            const QString folder = work + QStringLiteral("/out-corpus");
            QElapsedTimer timer;
            timer.start();
            const bool ok = c.run(folder);
            c.seconds << timer.nsecsElapsed() / 1e9;
            if (!ok || !QFileInfo::exists(folder + QStringLiteral("/corpus"))) {
                std::fprintf(stderr, "%s failed\n", qPrintable(c.name));
                return 1;
            }
            clearFolder(folder);
        }
    }
    // The peak memory of ours in a process of its own, on each payload.
    const auto peakOf = [&work](const QString &payload) {
        const QList<QByteArray> memory = lastLineOf(QCoreApplication::applicationFilePath(),
                                                    { QStringLiteral("--memory"), QStringLiteral("--archive"), payload,
                                                      QStringLiteral("--work"), work }).split(' ');
        return memory.size() == 2 ? memory.at(1).toLongLong() / 1024.0 : -1.0;
    };

    const double zipBytes = QFileInfo(zip).size();
    out << "corpus: " << corpus << "; rounds: " << rounds << "\n\n";
    out << qSetFieldWidth(26) << Qt::left << "payload" << qSetFieldWidth(12) << Qt::right << "bytes" << "vs ZIP"
        << qSetFieldWidth(0) << "\n";
    for (const Payload &payload : payloads) {
        const qint64 bytes = QFileInfo(payload.file).size();
        out << qSetFieldWidth(26) << Qt::left << payload.name << qSetFieldWidth(12) << Qt::right << bytes << Qt::fixed
            << qSetRealNumberPrecision(2) << bytes / zipBytes << qSetFieldWidth(0) << "\n";
    }
    out << "\nextraction\n";
    const QHash<QString, double> medians = printTable(contenders);
    out << qSetRealNumberPrecision(2)
        << "solid / zip, ours:             " << medians.value(QStringLiteral("solid/ours")) / medians.value(QStringLiteral("zip/ours"))
        << "   (goal <= 1)\n"
        << "solid bytes / zip bytes:       " << QFileInfo(solid).size() / zipBytes << "   (goal <= 0.55)\n"
        << qSetRealNumberPrecision(1)
        << "peak anonymous memory, ours:   zip " << peakOf(zip) << " MiB, solid " << peakOf(solid) << " MiB (goal < 64 MiB)\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropDebugLines);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the payload extraction against unzip, bsdtar and bare inflation."));
    parser.addHelpOption();
    const QCommandLineOption archiveOption(QStringLiteral("archive"), QStringLiteral("Archive to extract (default: the embedded payload)."),
                                           QStringLiteral("path"), QStringLiteral(":/ReleaseBin/Tavio.zip"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Timed rounds (default 7)."),
                                          QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption workOption(QStringLiteral("work"), QStringLiteral("Folder for the archive copy and the outputs (default: a temporary folder)."),
                                        QStringLiteral("folder"));
    const QCommandLineOption profileOption(QStringLiteral("profile"), QStringLiteral("Only run ours, the given number of times, for a profiler."),
                                           QStringLiteral("n"));
    const QCommandLineOption memoryOption(QStringLiteral("memory"),
                                          QStringLiteral("Only run ours once and print the anonymous memory before and at its peak, in KiB."));
    const QCommandLineOption coldOption(QStringLiteral("cold"),
                                        QStringLiteral("Only run ours, the floor or the floor that writes once on the embedded archive and print the seconds."),
                                        QStringLiteral("ours|floor|written"));
    const QCommandLineOption realOption(QStringLiteral("real"), QStringLiteral("Only time the real path."));
    const QCommandLineOption fromDiskOption(QStringLiteral("from-disk"),
                                            QStringLiteral("Time the real path once more with the files dropped from the page cache."));
    const QCommandLineOption corpusOption(QStringLiteral("corpus"),
                                          QStringLiteral("Only compare the payloads of the corpus of real programs in folder (scripts/bench-corpus)."),
                                          QStringLiteral("folder"));
    parser.addOptions({ archiveOption, roundsOption, workOption, profileOption, memoryOption, coldOption, realOption, fromDiskOption,
                        corpusOption });
    parser.process(app);
    // Into the caller's folder, which the caller clears: removing the tree
    // is no part of the time nor of the processor time taken.
    if (parser.isSet(coldOption))
        return runCold(parser.value(coldOption), parser.value(workOption));

    const QString archive = parser.value(archiveOption);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    QTemporaryDir temporary(parser.isSet(workOption) ? parser.value(workOption) + QStringLiteral("/bench-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/tavio-bench-XXXXXX"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "cannot create the work folder\n");
        return 1;
    }
    const QString work = temporary.path();
    if (parser.isSet(memoryOption))
        return printPeakMemory(archive, work);
    if (parser.isSet(corpusOption))
        return compareCorpus(parser.value(corpusOption), work, rounds);

    const QString onDisk = work + QStringLiteral("/Tavio.zip");
    if (!QFile::copy(archive, onDisk)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(archive), qPrintable(onDisk));
        return 1;
    }
    // The floors read through a mapping, as ours does: no anonymous memory,
    // no read calls.
    QFile resourceFile(archive);
    const uchar *resourceBytes = resourceFile.open(QIODevice::ReadOnly) ? resourceFile.map(0, resourceFile.size()) : nullptr;
    if (!resourceBytes) {
        std::fprintf(stderr, "cannot map %s\n", qPrintable(archive));
        return 1;
    }
    const auto inflateFromDisk = [&onDisk](int threads) {
        QFile diskFile(onDisk);
        const uchar *diskBytes = diskFile.open(QIODevice::ReadOnly) ? diskFile.map(0, diskFile.size()) : nullptr;
        return diskBytes && libdeflateInflateAll(entriesOf(diskBytes, diskFile.size()), threads);
    };

    int entries = 0;
    const auto extractFrom = [&entries](const QString &path) {
        return [&entries, path](const QString &folder) {
            entries = Tavio::JlCompress::extractArchive(path, folder).size();
            return entries > 0;
        };
    };
    if (parser.isSet(profileOption)) {
        const auto ours = extractFrom(archive);
        for (int i = parser.value(profileOption).toInt(); i > 0; --i) {
            ours(work + QStringLiteral("/out-ours"));
            clearFolder(work + QStringLiteral("/out-ours"));
        }
        return entries > 0 ? 0 : 1;
    }

    const QString unzipProgram = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString bsdtarProgram = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    if (unzipProgram.isEmpty() || bsdtarProgram.isEmpty()) {
        std::fprintf(stderr, "unzip and bsdtar are needed (Debian packages unzip and libarchive-tools)\n");
        return 1;
    }

    const QVector<PackedEntry> inResource = entriesOf(resourceBytes, resourceFile.size());
    const int cores = QThread::idealThreadCount();

    // ours and the floors read the archive where the installer reads it; the
    // peers cannot, so they read the copy on disk, and ours-disk and
    // ldef-all-disk show the same pair reading that copy.
    QVector<Contender> contenders = {
        { QStringLiteral("ours"), extractFrom(archive), {} },
        { QStringLiteral("unzip"), [&](const QString &folder) {
              return runTool(unzipProgram, { QStringLiteral("-q"), onDisk, QStringLiteral("-d"), folder });
          }, {} },
        { QStringLiteral("bsdtar"), [&](const QString &folder) {
              return QDir().mkpath(folder) && runTool(bsdtarProgram, { QStringLiteral("-xf"), onDisk, QStringLiteral("-C"), folder });
          }, {} },
        { QStringLiteral("zlib"), [&](const QString &) { return zlibInflateAll(inResource); }, {} },
        { QStringLiteral("ldef-1"), [&](const QString &) { return libdeflateInflateAll(inResource, 1); }, {} },
        { QStringLiteral("ldef-all"), [&](const QString &) { return libdeflateInflateAll(inResource, cores); }, {} },
        { QStringLiteral("ours-disk"), extractFrom(onDisk), {} },
        { QStringLiteral("ldef-all-disk"), [&](const QString &) { return inflateFromDisk(cores); }, {} },
    };

    out << "archive: " << archive << ", " << QFileInfo(onDisk).size() << " bytes; work folder " << work << "\n";
    out << "cores: " << cores << "; entries up to " << Tavio::Extraction::WholeEntryMemory
        << " bytes inflated whole; rounds: " << rounds << "\n" << Qt::flush;
    if (archive != QLatin1String(":/ReleaseBin/Tavio.zip"))
        out << "real path skipped: it extracts the embedded archive\n";
    else if (!timeRealPath(work, onDisk, bsdtarProgram, rounds, false)
             || (parser.isSet(fromDiskOption) && !timeRealPath(work, onDisk, bsdtarProgram, rounds, true)))
        return 1;
    if (parser.isSet(realOption))
        return 0;

    // One untimed round warms the caches and checks that ours and unzip
    // produce the same tree.
    for (Contender &c : contenders) {
        const QString folder = work + QStringLiteral("/out-") + c.name;
        if (!c.run(folder)) {
            std::fprintf(stderr, "%s failed\n", qPrintable(c.name));
            return 1;
        }
    }
    const QStringList unzipTree = treeOf(work + QStringLiteral("/out-unzip"));
    if (treeOf(work + QStringLiteral("/out-ours")) != unzipTree || treeOf(work + QStringLiteral("/out-ours-disk")) != unzipTree) {
        std::fprintf(stderr, "ours and unzip wrote different trees\n");
        return 1;
    }
    for (const Contender &c : contenders)
        clearFolder(work + QStringLiteral("/out-") + c.name);

    for (int round = 0; round < rounds; ++round) {
        for (Contender &c : contenders) {
            const QString folder = work + QStringLiteral("/out-") + c.name;
            QElapsedTimer timer;
            timer.start();
            const bool ok = c.run(folder);
            c.seconds << timer.nsecsElapsed() / 1e9;
            clearFolder(folder);
            if (!ok) {
                std::fprintf(stderr, "%s failed\n", qPrintable(c.name));
                return 1;
            }
        }
    }

    // In a new process: the floors' buffers stay with this one's allocator.
    QProcess measure;
    measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measure.start(QCoreApplication::applicationFilePath(),
                  { QStringLiteral("--memory"), QStringLiteral("--archive"), archive, QStringLiteral("--work"), work });
    const bool measured = measure.waitForFinished(-1) && measure.exitCode() == 0;
    const QList<QByteArray> memory = measure.readAllStandardOutput().simplified().split(' ');
    const qint64 before = measured && memory.size() == 2 ? memory.at(0).toLongLong() : -1;
    const qint64 peak = measured && memory.size() == 2 ? memory.at(1).toLongLong() : -1;

    out << "\nwith the archive in memory (this process's own embedded copy, and the copy on disk cached)\n";
    const QHash<QString, double> medians = printTable(contenders);
    const double ours = medians.value(QStringLiteral("ours"));
    const double oursDisk = medians.value(QStringLiteral("ours-disk"));
    const double peer = std::min(medians.value(QStringLiteral("unzip")), medians.value(QStringLiteral("bsdtar")));
    out << "\nentries written by ours: " << entries << "\n";
    out << qSetRealNumberPrecision(2)
        << "ours / unzip:                  " << ours / medians.value(QStringLiteral("unzip")) << "\n"
        << "ours / bsdtar:                 " << ours / medians.value(QStringLiteral("bsdtar")) << "\n"
        << "ours / faster peer:            " << ours / peer << "   (goal <= 0.6)\n"
        << "ours / libdeflate, all cores:  " << ours / medians.value(QStringLiteral("ldef-all")) << "   (goal <= 1.3)\n"
        << "ours / libdeflate, one core:   " << ours / medians.value(QStringLiteral("ldef-1")) << "\n"
        << "ours / zlib, one core:         " << ours / medians.value(QStringLiteral("zlib")) << "\n"
        << "ours-disk / faster peer:       " << oursDisk / peer << "\n"
        << "ours-disk / ldef-all-disk:     " << oursDisk / medians.value(QStringLiteral("ldef-all-disk")) << "\n"
        << "peak anonymous memory, ours:   " << qSetRealNumberPrecision(1) << peak / 1024.0 << " MiB ("
        << before / 1024.0 << " MiB before the run; goal < 40 MiB)\n";
    return 0;
}
