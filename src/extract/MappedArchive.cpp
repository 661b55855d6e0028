#include "extract/MappedArchive.h"

#include "platform/Platform.h"

#include <QFileDevice>

#include <quazip.h>

namespace Tavio {

MappedArchive::MappedArchive(QuaZip &archive)
{
    auto *file = qobject_cast<QFileDevice *>(archive.getIoDevice());
    if (!file || !file->isOpen() || file->size() <= 0)
        return;
    m_data = file->map(0, file->size());
    if (m_data) {
        m_file = file;
        m_size = file->size();
        // The installer's own image, mapped but not yet read: the walk and
        // the threads would each fault their pages in one small read at a
        // time, out of order.
        Platform::prefetch(m_data, m_size);
    }
}

MappedArchive::~MappedArchive()
{
    if (m_file)
        m_file->unmap(m_data);
}

} // namespace Tavio
