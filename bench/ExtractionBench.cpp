// Times the payload extraction against its peers on the same archive.
//
// Each round extracts the archive into a new empty folder with, in turn:
//   ours       Tavio::JlCompress::extractArchive on the archive where the
//              installer reads it (the embedded resource unless --archive
//              names a file);
//   unzip      "unzip -q" on a copy of the archive written to disk;
//   bsdtar     "bsdtar -xf" on the same copy;
//   inflate    every entry's compressed data inflated into memory with zlib
//              straight from the bytes ours reads, nothing checked or
//              written: the floor no extraction can go below;
//   ours-disk, infl-disk
//              ours and the floor again, reading the copy on disk.
// Output folders live next to the copy, on one file system, and are deleted
// and synced between runs, outside the timing. The report gives medians,
// ratios and the peak anonymous memory of one more run of ours.

#include "extract/TavioJlCompress.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

QTextStream out(stdout);

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// -- the floor ---------------------------------------------------------------

quint16 le16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

// Walks the central directory of an archive in memory and inflates every
// deflated entry into one reused buffer. Returns the bytes produced, or -1
// when the archive is not what the payload is (plain ZIP, no ZIP64).
qint64 inflateAll(const uchar *zip, qint64 size)
{
    qint64 eocd = size - 22;
    while (eocd >= 0 && le32(zip + eocd) != 0x06054b50)
        --eocd;
    if (eocd < 0)
        return -1;
    const int entries = le16(zip + eocd + 10);
    qint64 central = le32(zip + eocd + 16);

    static QByteArray buffer(1 << 20, Qt::Uninitialized);
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return -1;
    qint64 produced = 0;
    for (int i = 0; i < entries; ++i) {
        const uchar *header = zip + central;
        if (le32(header) != 0x02014b50)
            return -1;
        const int method = le16(header + 10);
        const quint32 packed = le32(header + 20);
        const quint32 local = le32(header + 42);
        central += 46 + le16(header + 28) + le16(header + 30) + le16(header + 32);

        const uchar *data = zip + local + 30 + le16(zip + local + 26) + le16(zip + local + 28);
        if (method != Z_DEFLATED) {
            produced += packed;
            continue;
        }
        inflateReset(&stream);
        stream.next_in = const_cast<uchar *>(data);
        stream.avail_in = packed;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<uchar *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
            produced += buffer.size() - stream.avail_out;
        }
        if (status != Z_STREAM_END)
            return -1;
    }
    inflateEnd(&stream);
    return produced;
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

// -- runs ----------------------------------------------------------------------

struct Contender
{
    QString name;
    std::function<bool(const QString &folder)> run;
    QVector<double> seconds;
};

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
    parser.addOptions({ archiveOption, roundsOption, workOption, profileOption });
    parser.process(app);

    const QString archive = parser.value(archiveOption);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    QTemporaryDir temporary(parser.isSet(workOption) ? parser.value(workOption) + QStringLiteral("/bench-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/tavio-bench-XXXXXX"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "cannot create the work folder\n");
        return 1;
    }
    const QString work = temporary.path();

    const QString onDisk = work + QStringLiteral("/Tavio.zip");
    if (!QFile::copy(archive, onDisk)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(archive), qPrintable(onDisk));
        return 1;
    }
    // Both floors read through a mapping, as ours does: no anonymous memory,
    // no read calls.
    QFile diskFile(onDisk);
    QFile resourceFile(archive);
    const uchar *diskBytes = diskFile.open(QIODevice::ReadOnly) ? diskFile.map(0, diskFile.size()) : nullptr;
    const uchar *resourceBytes = resourceFile.open(QIODevice::ReadOnly) ? resourceFile.map(0, resourceFile.size()) : nullptr;
    if (!diskBytes || !resourceBytes) {
        std::fprintf(stderr, "cannot map %s and %s\n", qPrintable(onDisk), qPrintable(archive));
        return 1;
    }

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

    // ours and inflate read the archive where the installer reads it; the
    // peers cannot, so they read the copy on disk, and ours-disk and
    // infl-disk show the same pair reading that copy.
    QVector<Contender> contenders = {
        { QStringLiteral("ours"), extractFrom(archive), {} },
        { QStringLiteral("unzip"), [&](const QString &folder) {
              return runTool(unzipProgram, { QStringLiteral("-q"), onDisk, QStringLiteral("-d"), folder });
          }, {} },
        { QStringLiteral("bsdtar"), [&](const QString &folder) {
              return QDir().mkpath(folder) && runTool(bsdtarProgram, { QStringLiteral("-xf"), onDisk, QStringLiteral("-C"), folder });
          }, {} },
        { QStringLiteral("inflate"), [&](const QString &) {
              return inflateAll(resourceBytes, resourceFile.size()) > 0;
          }, {} },
        { QStringLiteral("ours-disk"), extractFrom(onDisk), {} },
        { QStringLiteral("infl-disk"), [&](const QString &) {
              return inflateAll(diskBytes, diskFile.size()) > 0;
          }, {} },
    };

    out << "archive: " << archive << ", " << diskFile.size() << " bytes; work folder " << work << "\n";
    out << "buffer: " << Tavio::JlCompress::BufferSize << " bytes; rounds: " << rounds << "\n" << Qt::flush;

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

    const qint64 before = anonymousKiB();
    const qint64 peak = peakAnonymousKiB([&] { contenders[0].run(work + QStringLiteral("/out-ours")); });
    clearFolder(work + QStringLiteral("/out-ours"));

    out << "\n" << qSetFieldWidth(11) << Qt::left << "" << qSetFieldWidth(12) << Qt::right
        << "median s" << "min s" << "max s" << qSetFieldWidth(0) << "\n";
    for (const Contender &c : contenders) {
        const auto [lo, hi] = std::minmax_element(c.seconds.cbegin(), c.seconds.cend());
        out << qSetFieldWidth(11) << Qt::left << c.name << qSetFieldWidth(12) << Qt::right << Qt::fixed
            << qSetRealNumberPrecision(3) << median(c.seconds) << *lo << *hi << qSetFieldWidth(0) << "\n";
    }
    const double ours = median(contenders[0].seconds);
    const double unzip = median(contenders[1].seconds);
    const double bsdtar = median(contenders[2].seconds);
    const double floor = median(contenders[3].seconds);
    const double oursDisk = median(contenders[4].seconds);
    const double floorDisk = median(contenders[5].seconds);
    const double peer = std::min(unzip, bsdtar);
    out << "\nentries written by ours: " << entries << "\n";
    out << qSetRealNumberPrecision(2)
        << "ours / unzip:                " << ours / unzip << "\n"
        << "ours / bsdtar:               " << ours / bsdtar << "\n"
        << "ours / faster peer:          " << ours / peer << "   (goal <= 1.0)\n"
        << "ours / inflate floor:        " << ours / floor << "   (goal <= 1.3)\n"
        << "ours-disk / faster peer:     " << oursDisk / peer << "\n"
        << "ours-disk / infl-disk:       " << oursDisk / floorDisk << "\n"
        << "peak anonymous memory, ours: " << qSetRealNumberPrecision(1) << peak / 1024.0 << " MiB ("
        << before / 1024.0 << " MiB before the run; goal < 40 MiB)\n";
    return 0;
}
