#pragma once

#include <QtGlobal>

class QFileDevice;
class QuaZip;

namespace Tavio {

// The bytes of an archive that QuaZip reads from a file device of its own,
// mapped once for a whole extraction so that entries can be inflated where
// they lie (InPlaceEntry). An embedded resource is in memory already and maps
// without a copy. Empty when the archive was opened by name or on another
// kind of device, or when the file cannot be mapped.
class MappedArchive
{
public:
    explicit MappedArchive(QuaZip &archive);
    ~MappedArchive();

    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    QFileDevice *m_file = nullptr;
    uchar *m_data = nullptr;
    qint64 m_size = 0;

    Q_DISABLE_COPY(MappedArchive)
};

} // namespace Tavio
