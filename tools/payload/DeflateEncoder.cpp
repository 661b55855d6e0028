#include "DeflateEncoder.h"

#include <zlib.h>

#include <QtEndian>

namespace {

// Level 1: the payload is rebuilt with the program, so speed matters more
// than the last per cent of size.
const int Level = 1;
const int RawWindowBits = -15;
const qint64 StoredBlockMax = 0xffff;
const qint64 StoredBlockHeader = 5;
const qint64 EndBlockBytes = 2;

// Packs deflate bits, least significant first, as RFC 1951 wants them.
class BitWriter
{
public:
    void write(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (m_used == 0)
                m_bytes.append('\0');
            if (value & (1u << i))
                m_bytes.data()[m_bytes.size() - 1] |= char(1 << m_used);
            m_used = (m_used + 1) % 8;
        }
    }
    void alignToByte() { m_used = 0; }
    // An empty block with the fixed codes: its header and the end-of-block
    // code, 10 bits in all.
    void emptyFixedBlock(bool final) { write(final ? 0x3 : 0x2, 10); }
    // An empty stored block: a 3-bit header, padding to the byte, LEN 0 and NLEN.
    void emptyStoredBlock()
    {
        write(0, 3);
        alignToByte();
        m_bytes.append("\x00\x00\xff\xff", 4);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_used = 0;
};

// `stored` empty stored blocks, optionally `fixedBeforeStored` empty fixed
// blocks followed by one more empty stored block, then `fixedBeforeEnd` empty
// fixed blocks and the final block. Mixing 10-bit and byte-aligned blocks
// reaches every length from 9 bytes up.
QByteArray paddingBlocks(int stored, int fixedBeforeStored, int fixedBeforeEnd)
{
    BitWriter bits;
    for (int i = 0; i < stored; ++i)
        bits.emptyStoredBlock();
    if (fixedBeforeStored >= 0) {
        for (int i = 0; i < fixedBeforeStored; ++i)
            bits.emptyFixedBlock(false);
        bits.emptyStoredBlock();
    }
    for (int i = 0; i < fixedBeforeEnd; ++i)
        bits.emptyFixedBlock(false);
    bits.emptyFixedBlock(true);
    return bits.bytes();
}

qint64 storedBytes(qint64 dataBytes)
{
    return dataBytes + StoredBlockHeader * ((dataBytes + StoredBlockMax - 1) / StoredBlockMax);
}

} // namespace

QByteArray DeflateEncoder::deflate(const QByteArray &data)
{
    return deflateBytes(data, data.size(), Z_FINISH);
}

// The head ends in a sync flush, which closes its last block and leaves the
// stream on a byte boundary for the stored blocks that follow.
QByteArray DeflateEncoder::deflateHead(const QByteArray &data, qint64 headBytes)
{
    return deflateBytes(data, headBytes, Z_SYNC_FLUSH);
}

QByteArray DeflateEncoder::deflateBytes(const QByteArray &data, qint64 bytes, int flush)
{
    z_stream zs = {};
    deflateInit2(&zs, Level, Z_DEFLATED, RawWindowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() leaves no room for the empty block of a sync flush.
    QByteArray out(int(deflateBound(&zs, uLong(bytes)) + 16), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(bytes);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    ::deflate(&zs, flush);
    out.truncate(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

void DeflateEncoder::appendStoredBlocks(QByteArray *stream, const char *data, qint64 bytes)
{
    for (qint64 done = 0; done < bytes; done += StoredBlockMax) {
        const quint16 length = quint16(qMin(StoredBlockMax, bytes - done));
        char header[StoredBlockHeader] = { 0 };
        qToLittleEndian<quint16>(length, header + 1);
        qToLittleEndian<quint16>(quint16(~length), header + 3);
        stream->append(header, StoredBlockHeader);
        stream->append(data + done, length);
    }
}

bool DeflateEncoder::appendPaddingAndEnd(QByteArray *stream, qint64 paddingBytes)
{
    const qint64 wanted = paddingBytes + EndBlockBytes;
    for (int stored = 0; stored <= wanted / StoredBlockHeader; ++stored) {
        for (int beforeStored = -1; beforeStored < 8; ++beforeStored) {
            for (int beforeEnd = 0; beforeEnd < 8; ++beforeEnd) {
                const QByteArray blocks = paddingBlocks(stored, beforeStored, beforeEnd);
                if (blocks.size() == wanted) {
                    stream->append(blocks);
                    return true;
                }
            }
        }
    }
    return false;
}

// Moving bytes from the stored tail into the deflated head shrinks the
// stream, though not evenly: code pages barely shrink, padding pages all but
// vanish. So the split is searched for, by interpolation between a split that
// leaves too little room for the padding and one that leaves enough, with
// every other round a plain halving in case the interpolation stalls.
QByteArray DeflateEncoder::deflateToSize(const QByteArray &data, qint64 size, QString *error)
{
    const qint64 total = data.size();
    const qint64 minPadding = 9;
    const qint64 maxPadding = 40;
    const qint64 wanted = (minPadding + maxPadding) / 2;
    QByteArray stream;
    const auto paddingFor = [&](qint64 head) {
        stream = deflateHead(data, head);
        return size - stream.size() - storedBytes(total - head) - EndBlockBytes;
    };
    const auto finish = [&](qint64 head, qint64 padding) {
        appendStoredBlocks(&stream, data.constData() + head, total - head);
        if (!appendPaddingAndEnd(&stream, padding) || stream.size() != size) {
            *error = QStringLiteral("no padding blocks make up %1 bytes").arg(padding);
            stream.clear();
        }
        return stream;
    };
    const auto fits = [&](qint64 padding) { return padding >= minPadding && padding <= maxPadding; };

    qint64 low = 0;
    qint64 lowPadding = paddingFor(low);
    if (fits(lowPadding))
        return finish(low, lowPadding);
    qint64 high = total;
    qint64 highPadding = lowPadding < minPadding ? paddingFor(high) : 0;
    if (fits(highPadding))
        return finish(high, highPadding);
    // From here on, `low` leaves too little room and `high` too much.
    for (int round = 0; highPadding > maxPadding && high - low > 1 && round < 64; ++round) {
        qint64 middle = round % 2
                ? low + (high - low) / 2
                : low + qint64(double(high - low) * double(wanted - lowPadding) / double(highPadding - lowPadding));
        middle = qBound(low + 1, middle, high - 1);
        const qint64 padding = paddingFor(middle);
        if (fits(padding))
            return finish(middle, padding);
        if (padding < minPadding) {
            low = middle;
            lowPadding = padding;
        } else {
            high = middle;
            highPadding = padding;
        }
    }
    *error = QStringLiteral("cannot deflate %1 bytes into exactly %2").arg(total).arg(size);
    return QByteArray();
}

bool DeflateEncoder::inflatesTo(const QByteArray &stream, const QByteArray &data)
{
    z_stream zs = {};
    inflateInit2(&zs, RawWindowBits);
    QByteArray out(data.size() + 1, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int result = inflate(&zs, Z_FINISH);
    const bool ok = result == Z_STREAM_END && zs.avail_in == 0
            && zs.total_out == uLong(data.size())
            && memcmp(out.constData(), data.constData(), size_t(data.size())) == 0;
    inflateEnd(&zs);
    return ok;
}
