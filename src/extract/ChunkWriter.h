#pragma once

#include <QSemaphore>
#include <QtGlobal>

class QIODevice;

namespace Tavio {

// Writes a stream of chunks to a device on a pool thread, one chunk at a
// time, and keeps the CRC-32 of everything written. The thread that produces
// the data (by inflating, say) fills its next chunk meanwhile, so producing
// and writing each keep a core busy.
//
// A chunk's memory must stay untouched until the next write() or finish()
// returns. Every write ends before the next one starts, so the device sees
// the same writes in the same order as if they were made directly.
class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice &destination);
    ~ChunkWriter();

    // Waits for the previous chunk, then hands this one over. False when an
    // earlier chunk was not written whole; nothing more is written then.
    bool write(const char *data, qint64 count);

    // Waits for the last chunk. True when every chunk was written whole.
    bool finish();

    // CRC-32 of the bytes handed over; valid after finish().
    quint32 checksum() const { return m_checksum; }

private:
    QIODevice &m_destination;
    QSemaphore m_chunkDone; // released by the pool thread when a chunk is written
    bool m_busy = false;
    bool m_written = true;
    quint32 m_checksum;
};

} // namespace Tavio
