#include "extract/ChunkWriter.h"

#include <QIODevice>
#include <QtConcurrent>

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
    m_pending = QtConcurrent::run([this, data, count] {
        m_checksum = quint32(crc32_z(m_checksum, reinterpret_cast<const Bytef *>(data), size_t(count)));
        m_written = m_destination.write(data, count) == count;
    });
    m_busy = true;
    return true;
}

bool ChunkWriter::finish()
{
    if (m_busy) {
        m_pending.waitForFinished();
        m_busy = false;
    }
    return m_written;
}

} // namespace Tavio
