#include "extract/ChunkWriter.h"

#include <QIODevice>
#include <QThreadPool>

#include <zlib.h>

namespace Tavio {

ChunkWriter::ChunkWriter(QIODevice &destination)
    : m_destination(destination)
    , m_checksum(quint32(crc32(0, nullptr, 0)))
{
}

ChunkWriter::~ChunkWriter()
{
    finish();
}

bool ChunkWriter::write(const char *data, qint64 count)
{
    if (!finish())
        return false;
    m_busy = true;
    QThreadPool::globalInstance()->start([this, data, count] {
        m_checksum = quint32(crc32_z(m_checksum, reinterpret_cast<const Bytef *>(data), size_t(count)));
        m_written = m_destination.write(data, count) == count;
        m_chunkDone.release();
    });
    return true;
}

bool ChunkWriter::finish()
{
    if (m_busy) {
        m_chunkDone.acquire();
        m_busy = false;
    }
    return m_written;
}

} // namespace Tavio
