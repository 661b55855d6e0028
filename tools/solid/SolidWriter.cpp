/*
 * Turns a ZIP archive into one byte array that holds a header, a listing and a run of zstd frames.
 * The three public steps share no state: readZip fills a list of entries, ordered sorts it, and
 * write packs it in whatever order it gets. Sorting therefore has to happen before packing if
 * alike files are to lie side by side. Everything is held in memory, and only the compression runs
 * on several threads.
 */
#include "SolidWriter.h"

#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Callers name T outright, so a field's width does not hang on the type of the expression passed
// in. The bytes come out the same on every host: append<quint32>(out, 1) adds 01 00 00 00.
template<typename T>
void append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The upper half of the external attributes is a Unix mode only when the
// entry was made on Unix, as the extraction reads it.
quint32 modeOf(const QuaZipFileInfo64 &info)
{
    // The high byte of versionCreated names the system that made the entry, and 3 stands for Unix.
    // With 0x031E and attributes 0x81A40000 the result is 0x81A4, a regular file with permissions
    // 0644.
    return (info.versionCreated >> 8) == 3 ? info.externalAttr >> 16 : 0;
}

// Only the part after the last dot counts, so "a.tar.gz" gives "gz" and "X.DLL" gives "dll". A
// name without a dot gives an empty text, which sorts first.
QString extensionOf(const QString &name)
{
    return QFileInfo(name).suffix().toLower();
}

// Frames compressed on all cores, each with the whole frame as its window,
// and long-distance matching for what repeats far apart within it.
bool compressFrames(const QByteArray &stream, const SolidWriter::Options &options, QVector<QByteArray> &frames)
{
    // Rounds up and needs a frameSize above zero: 20 MiB in frames of 8 MiB makes 3, and an empty
    // stream makes none. The vector gets its full size here because the threads fill its slots at
    // the same time, and growing it would move them.
    const qint64 count = (stream.size() + options.frameSize - 1) / options.frameSize;
    frames = QVector<QByteArray>(int(count));
    std::atomic<int> next{ 0 };
    std::atomic<bool> ok{ true };
    // Finds the smallest power of two that covers a frame: 8 MiB gives 23, 3 MiB gives 22.
    int windowLog = 10; // zstd's smallest
    while ((qint64(1) << windowLog) < options.frameSize)
        ++windowLog;
    // Each thread needs a context of its own, as zstd does not allow one to be used by two threads
    // at once. The parameters stay set from frame to frame. The atomic counter gives each index to
    // a single thread, so no two write the same slot.
    const auto work = [&] {
        ZSTD_CCtx *context = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, options.level);
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, windowLog);
        ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
        for (int i = next++; i < count; i = next++) {
            const char *from = stream.constData() + qint64(i) * options.frameSize;
            // The last frame takes what is left: for 20 MiB, frame 2 starts at 16 MiB and holds 4.
            const size_t size = size_t(std::min<qint64>(options.frameSize, stream.size() - qint64(i) * options.frameSize));
            QByteArray packed(int(ZSTD_compressBound(size)), Qt::Uninitialized);
            const size_t written = ZSTD_compress2(context, packed.data(), size_t(packed.size()), from, size);
            if (ZSTD_isError(written))
                ok = false;
            else
                frames[i] = packed.left(int(written));
        }
        ZSTD_freeCCtx(context);
    };
    // The calling thread works too, so 8 cores get 7 helpers. All are joined before the return
    // because the lambda refers to local variables.
    std::vector<std::thread> helpers;
    for (int i = 1; i < QThread::idealThreadCount(); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return ok;
}

} // namespace

// Appends to entries without clearing it. After a failure it still holds the entries read before
// the faulty one.
bool SolidWriter::readZip(const QString &zipPath, QTextCodec *nameCodec, QVector<Entry> &entries, QString &error)
{
    QuaZip zip(zipPath);
    zip.setFileNameCodec(nameCodec);
    if (!zip.open(QuaZip::mdUnzip)) {
        error = QStringLiteral("cannot open %1").arg(zipPath);
        return false;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        QuaZipFile file(&zip);
        if (!zip.getCurrentFileInfo(&info) || !file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read the entry %1").arg(info.name);
            return false;
        }
        Entry entry{ info.name, modeOf(info), file.readAll() };
        file.close();
        // The error is asked for after close(), since that is where the checksum result is
        // reported, and only for data read to its end. The size comparison catches an entry that
        // stopped short.
        if (file.getZipError() != UNZ_OK || quint64(entry.data.size()) != info.uncompressedSize) {
            error = QStringLiteral("the entry %1 is damaged").arg(info.name);
            return false;
        }
        entries.append(entry);
    }
    // The loop ends in the same way after the last entry and on a broken directory; only the error
    // code tells them apart.
    if (zip.getZipError() != UNZ_OK) {
        error = QStringLiteral("cannot read the directory of %1").arg(zipPath);
        return false;
    }
    return true;
}

QVector<SolidWriter::Entry> SolidWriter::ordered(QVector<Entry> entries)
{
    // Two folders compare as equal, so the stable sort keeps their order. For example "b.png",
    // "z.dll", "bin/", "a.dll" becomes "bin/", "a.dll", "z.dll", "b.png".
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const bool aFolder = a.name.endsWith(QLatin1Char('/'));
        const bool bFolder = b.name.endsWith(QLatin1Char('/'));
        if (aFolder || bFolder)
            return aFolder && !bFolder;
        const QString aExtension = extensionOf(a.name);
        const QString bExtension = extensionOf(b.name);
        return aExtension != bExtension ? aExtension < bExtension : a.name < b.name;
    });
    return entries;
}

QByteArray SolidWriter::write(const QVector<Entry> &entries, const Options &options)
{
    QByteArray listing;
    QByteArray stream;
    for (const Entry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        append<quint16>(listing, quint16(name.size()));
        listing.append(name);
        append<quint32>(listing, entry.mode);
        append<quint64>(listing, quint64(entry.data.size()));
        append<quint32>(listing, quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size()))));
        stream.append(entry.data);
    }
    QVector<QByteArray> frames;
    if (!compressFrames(stream, options, frames))
        return {};
    // One record per frame follows the entries: packed size, then unpacked size. No offsets are
    // stored; a reader adds up the sizes before it.
    for (int i = 0; i < frames.size(); ++i) {
        append<quint64>(listing, quint64(frames.at(i).size()));
        append<quint64>(listing, quint64(std::min<qint64>(options.frameSize, stream.size() - qint64(i) * options.frameSize)));
    }

    // The header takes 8 + 4 + 4 + 4 + 8 = 28 bytes, so the listing starts at byte 28 and the
    // first frame follows at 28 plus the listing's size.
    QByteArray out = QByteArrayLiteral("TavSolid");
    append<quint32>(out, 1);
    append<quint32>(out, quint32(entries.size()));
    append<quint32>(out, quint32(frames.size()));
    append<quint64>(out, quint64(listing.size()));
    out.append(listing);
    for (const QByteArray &frame : frames)
        out.append(frame);
    return out;
}
