/*
 * Carries one output file from opening through writing to either finishing or discarding, all on a
 * single QFile. The reason for a failed write, or for an opening reported as InUse or Failed, is
 * copied into the object's own fields, because QFile clears its error when it is closed or
 * removed.
 */
#include "extract/DestinationFile.h"

#include <QFileInfo>

namespace Tavio {

DestinationFile::DestinationFile(const QString &path)
    : m_file(path)
{
}

DestinationFile::Opening DestinationFile::open(bool existed, bool mayStayInUse)
{
    bool opened;
    if (existed) {
        m_file.setPermissions(m_file.permissions() | QFile::WriteOwner);
        // Unbuffered, so that a system error shows in write() and not only once the file is
        // closed.
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        if (!opened && QFileInfo::exists(m_file.fileName()))
            return Opening::TakenMeanwhile;
    }
    if (opened)
        return Opening::Opened;
    keepError();
    return mayStayInUse ? Opening::InUse : Opening::Failed;
}

// A full disk takes what fits and fails only at the next call, which is
// where the system says why.
bool DestinationFile::write(const char *data, qint64 count)
{
    while (count > 0) {
        const qint64 written = m_file.write(data, count);
        // Zero counts as a failure too, or the loop could spin without progress.
        if (written <= 0) {
            keepError();
            return false;
        }
        // When 6 of 10 bytes were taken, the next call starts at the seventh with 4 to go.
        data += written;
        count -= written;
    }
    return true;
}

void DestinationFile::finish(QFile::Permissions permissions)
{
    m_file.close();
    if (permissions)
        m_file.setPermissions(permissions);
}

void DestinationFile::discard()
{
    m_file.close();
    m_file.remove();
}

void DestinationFile::keepError()
{
    m_error = m_file.error();
    m_errorText = m_file.errorString();
}

} // namespace Tavio
