#include "extract/InPlaceEntry.h"

#include "extract/ChunkWriter.h"
#include "extract/MappedArchive.h"

#include <quazip.h>
#include <quazipfileinfo.h>
#include <unzip.h>

#include <zlib.h>

namespace {

constexpr quint16 EncryptedFlag = 0x1;

} // namespace

namespace Tavio {

bool InPlaceEntry::canRead(const MappedArchive &mapped, const QuaZipFileInfo64 &info)
{
    return mapped.data() && (info.method == 0 || info.method == Z_DEFLATED) && !(info.flags & EncryptedFlag);
}

InPlaceEntry::InPlaceEntry(const MappedArchive &mapped, QuaZip &archive, const QuaZipFileInfo64 &info)
    : m_info(info)
{
    const quint64 offset = unzGetCurrentFileZStreamPos64(archive.getUnzFile());
    const quint64 size = quint64(mapped.size());
    // Sizes come from the archive: an entry claiming data past its end gets none.
    if (!mapped.data() || offset == 0 || offset > size || info.compressedSize > size - offset)
        return;
    m_data = mapped.data() + offset;
}

bool InPlaceEntry::extractTo(QIODevice &destination, int bufferSize)
{
    if (!m_data)
        return false;
    return m_info.method == Z_DEFLATED ? inflateTo(destination, bufferSize) : copyTo(destination, bufferSize);
}

// One buffer in two halves: zlib fills one while the writer empties the
// other. Like QuaZipFile, this takes exactly the recorded size, whether or
// not the stream goes on, and lets the checksum judge the data.
bool InPlaceEntry::inflateTo(QIODevice &destination, int bufferSize)
{
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;

    QByteArray buffer(bufferSize, Qt::Uninitialized);
    const quint64 half = quint64(bufferSize / 2);
    quint64 unread = m_info.compressedSize;
    quint64 missing = m_info.uncompressedSize;
    const uchar *next = m_data;
    int status = Z_OK;
    bool written = true;
    {
        ChunkWriter writer(destination);
        for (int part = 0; missing > 0 && status == Z_OK && written; part ^= 1) {
            if (stream.avail_in == 0 && unread > 0) {
                stream.avail_in = uInt(qMin<quint64>(unread, 1u << 30));
                stream.next_in = const_cast<uchar *>(next);
                next += stream.avail_in;
                unread -= stream.avail_in;
            }
            char *out = buffer.data() + part * half;
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = uInt(qMin(half, missing));
            const uInt room = stream.avail_out;
            status = inflate(&stream, Z_NO_FLUSH);
            const uInt count = room - stream.avail_out;
            missing -= count;
            if (count > 0)
                written = writer.write(out, count);
        }
        written = writer.finish() && written && writer.checksum() == m_info.crc;
    }
    inflateEnd(&stream);
    return written && missing == 0 && (status == Z_OK || status == Z_STREAM_END);
}

bool InPlaceEntry::copyTo(QIODevice &destination, int bufferSize)
{
    if (m_info.compressedSize < m_info.uncompressedSize)
        return false;
    // Stored data needs no buffer of its own: the writer takes it in place.
    ChunkWriter writer(destination);
    const char *data = reinterpret_cast<const char *>(m_data);
    for (quint64 done = 0; done < m_info.uncompressedSize;) {
        const qint64 count = qint64(qMin<quint64>(m_info.uncompressedSize - done, quint64(bufferSize)));
        if (!writer.write(data + done, count))
            return false;
        done += quint64(count);
    }
    return writer.finish() && writer.checksum() == m_info.crc;
}

} // namespace Tavio
