/*
 * Finds one ZIP entry's bytes in the mapped archive and turns them into checked data. The
 * constructor leaves the data pointer null when the bytes do not fit in the mapping, and the
 * readers then report damage. Stored data are checked and pointed to, not copied. Deflated data go
 * whole through libdeflate, with zlib as second judge, or piece by piece through zlib.
 */
#include "extract/InPlaceEntry.h"

#include "extract/MappedArchive.h"

#include <QByteArray>

#include <quazip.h>
#include <quazipfileinfo.h>
#include <unzip.h>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

namespace {

constexpr quint16 EncryptedFlag = 0x1;

// zlib counts in 32 bits.
constexpr quint64 LargestPiece = 1u << 30;

} // namespace

namespace Tavio {

bool InPlaceEntry::canRead(const MappedArchive &mapped, const QuaZipFileInfo64 &info)
{
    return mapped.data() && (info.method == 0 || info.method == Z_DEFLATED) && !(info.flags & EncryptedFlag);
}

InPlaceEntry::InPlaceEntry(const MappedArchive &mapped, QuaZip &archive, const QuaZipFileInfo64 &info)
    : m_packed(info.compressedSize)
    , m_size(info.uncompressedSize)
    , m_crc(info.crc)
    , m_stored(info.method == 0)
{
    const quint64 offset = unzGetCurrentFileZStreamPos64(archive.getUnzFile());
    const quint64 size = quint64(mapped.size());
    // Sizes come from the archive: an entry claiming data past its end gets none.
    if (!mapped.data() || offset == 0 || offset > size || m_packed > size - offset)
        return;
    m_data = mapped.data() + offset;
}

const char *InPlaceEntry::storedData() const
{
    // Packed bytes beyond the recorded size are ignored: with 120 packed and 100 recorded, the
    // checksum covers the first 100.
    if (!m_data || m_packed < m_size || m_size > quint64(std::numeric_limits<size_t>::max()))
        return nullptr;
    return libdeflate_crc32(0, m_data, size_t(m_size)) == m_crc ? reinterpret_cast<const char *>(m_data) : nullptr;
}

// libdeflate wants a stream that ends exactly at the recorded size. Anything
// else (a stream without its final block, one that goes on) is judged the way
// QuaZipFile judges it, by zlib taking the recorded size.
bool InPlaceEntry::inflateInto(char *out, libdeflate_decompressor *decompressor) const
{
    if (!m_data)
        return false;
    // Given no place to report the actual size, libdeflate fails on output shorter than m_size, so
    // success means out is full.
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor, m_data, size_t(m_packed), out, size_t(m_size), nullptr);
    if (result != LIBDEFLATE_SUCCESS)
        return inflateWithZlib(out);
    return libdeflate_crc32(0, out, size_t(m_size)) == m_crc;
}

bool InPlaceEntry::inflateWithZlib(char *out) const
{
    quint64 done = 0;
    // Needs no bounds check, since stream() hands out at most m_size bytes in total.
    const auto copy = [out, &done](const char *data, qint64 count) {
        std::memcpy(out + done, data, size_t(count));
        done += quint64(count);
        return true;
    };
    return stream(copy, 256 * 1024) == Outcome::Done;
}

InPlaceEntry::Outcome InPlaceEntry::stream(const Sink &sink, int bufferSize) const
{
    z_stream stream = {};
    // Negative window bits select raw deflate, as ZIP entries carry no zlib header.
    if (!m_data || inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return Outcome::Damaged;

    QByteArray buffer(bufferSize, Qt::Uninitialized);
    quint64 unread = m_packed;
    quint64 missing = m_size;
    const uchar *next = m_data;
    quint32 crc = 0;
    int status = Z_OK;
    bool taken = true;
    while (missing > 0 && status == Z_OK && taken) {
        if (stream.avail_in == 0 && unread > 0) {
            stream.avail_in = uInt(qMin(unread, LargestPiece));
            stream.next_in = const_cast<uchar *>(next);
            next += stream.avail_in;
            unread -= stream.avail_in;
        }
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        // Room is capped at what is missing, so a stream that goes on is cut at the recorded size:
        // with 88 KiB missing, a 256 KiB buffer offers 88.
        stream.avail_out = uInt(qMin(quint64(bufferSize), missing));
        const uInt room = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        const uInt count = room - stream.avail_out;
        missing -= count;
        crc = libdeflate_crc32(crc, buffer.constData(), count);
        if (count > 0)
            taken = sink(buffer.constData(), count);
    }
    inflateEnd(&stream);
    if (!taken)
        return Outcome::Stopped;
    // Cut-off input ends the loop with Z_BUF_ERROR, and a stream that ends early leaves bytes
    // missing. An empty entry skips the loop and passes only with a recorded CRC of 0.
    const bool whole = missing == 0 && (status == Z_OK || status == Z_STREAM_END);
    return whole && crc == m_crc ? Outcome::Done : Outcome::Damaged;
}

} // namespace Tavio
