/*
 * Writes a new file through a POSIX descriptor opened relative to the folder's own. open() creates
 * the temporary file, write() fills it and commit() renames it into place. The temporary name
 * doubles as the state: while it is set, discard() has a file to remove; once commit() clears it,
 * the descriptor stays open for further writes and the destructor removes nothing.
 */
#include "platform/NewFile.h"

#include "platform/UnixMode.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

struct NewFile::Handle
{
    explicit Handle(int descriptor)
        : fd(descriptor)
    {
    }
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

NewFile::NewFile(const OpenFolder &folder, const QString &name)
    : m_folder(folder)
    , m_name(name)
{
}

NewFile::~NewFile()
{
    discard();
}

bool NewFile::open()
{
    if (!mayOpen())
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = temporaryName();
        // O_EXCL makes a name that is taken fail with EEXIST, the one error for which another
        // random name can help; any other ends the loop.
        const int fd = ::openat(int(m_folder.native()), QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_temporaryName = name;
            m_handle = std::make_unique<Handle>(fd);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    keepError(QFileDevice::OpenError);
    return false;
}

bool NewFile::write(const char *data, qint64 count)
{
    if (!m_handle)
        return false;
    while (count > 0) {
        // A call may take less than it was offered, so the loop goes on from where it stopped; 3
        // GiB needs at least three calls of at most 1 GiB.
        const ssize_t written = ::write(m_handle->fd, data, size_t(qMin<qint64>(count, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Writing zero bytes sets no errno, and keepError() reads its cause from there.
            if (written == 0)
                errno = ENOSPC;
            keepError(QFileDevice::WriteError);
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

bool NewFile::commit(QFileDevice::Permissions permissions, bool durable)
{
    if (!m_handle)
        return false;
    if ((permissions && ::fchmod(m_handle->fd, UnixMode::of(permissions)) != 0)
        || (durable && ::fsync(m_handle->fd) != 0)) {
        // Kept before discard(), whose own system calls may change errno.
        keepError(QFileDevice::WriteError);
        discard();
        return false;
    }
    if (!m_folder.rename(m_temporaryName, m_folder, m_name, true)) {
        // Like a file that cannot be opened for writing.
        m_busy = true;
        m_errorText = m_folder.errorText();
        m_error = QFileDevice::OpenError;
        discard();
        return false;
    }
    m_temporaryName.clear();
    return true;
}

void NewFile::discard()
{
    if (m_temporaryName.isEmpty())
        return;
    m_handle.reset();
    m_folder.removeFile(m_temporaryName);
    m_temporaryName.clear();
}

// A full disk is a resource error, as QFile says too.
void NewFile::keepError(QFileDevice::FileError error)
{
    m_errorText = qt_error_string(errno);
    m_error = errno == ENOSPC || errno == EDQUOT ? QFileDevice::ResourceError : error;
}
