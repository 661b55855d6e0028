#include "platform/OpenFolder.h"

#include "platform/Platform.h"
#include "platform/UnixMode.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

struct OpenFolder::Handle
{
    explicit Handle(int descriptor)
        : fd(descriptor)
    {
    }
    ~Handle() { ::close(fd); }
    const int fd;
};

namespace {

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// A folder opened for what may follow: listing, changing its mode. One that
// may be passed through but not read is still a folder to act in.
int openFolderAt(int parent, const QByteArray &name)
{
    const int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(parent, name.constData(), O_RDONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(parent, name.constData(), O_PATH | flags);
}

} // namespace

// Drives of the emulated computer start at their folder in the system root,
// which this machine's administrator set up; any other path at the root of
// this machine's file system.
OpenFolder OpenFolder::openStart(const QString &cleanPath, QStringList *levels)
{
    QString start = QStringLiteral("/");
    QString rest = cleanPath;
    const QString root = QDir::cleanPath(Platform::systemRoot());
    if (!root.isEmpty() && cleanPath.startsWith(root + QLatin1Char('/'))) {
        const QString inRoot = cleanPath.mid(root.size() + 1);
        start = root + QLatin1Char('/') + inRoot.section(QLatin1Char('/'), 0, 0);
        rest = inRoot.section(QLatin1Char('/'), 1);
    }
    *levels = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    OpenFolder folder;
    folder.m_path = start == QLatin1String("/") ? QString() : start;
    if (!cleanPath.startsWith(QLatin1Char('/'))) {
        folder.fail(ENOENT, QFileDevice::OpenError);
        return folder;
    }
    const int fd = ::open(encoded(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        folder.fail(errno, QFileDevice::OpenError);
        return folder;
    }
    folder.m_handle = std::make_shared<Handle>(fd);
    return folder;
}

OpenFolder OpenFolder::child(const QString &name, bool make, bool *created) const
{
    if (created)
        *created = false;
    OpenFolder opened;
    opened.m_path = filePath(name);
    if (!isOpen())
        return opened;
    interlude(make ? Act::Make : Act::Open, name);
    const QByteArray local = encoded(name);
    int fd = openFolderAt(m_handle->fd, local);
    if (fd < 0 && errno == ENOENT && make) {
        if (::mkdirat(m_handle->fd, local.constData(), 0777) == 0) {
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            opened.fail(errno, QFileDevice::OpenError);
            return opened;
        }
        fd = openFolderAt(m_handle->fd, local);
    }
    if (fd < 0) {
        const int error = errno;
        opened.m_linkInTheWay = status(name).kind == Kind::Link;
        opened.fail(error, QFileDevice::OpenError);
        return opened;
    }
    opened.m_handle = std::make_shared<Handle>(fd);
    return opened;
}

bool OpenFolder::isMountPoint() const
{
    struct statx status;
    if (!isOpen() || ::statx(m_handle->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status) != 0)
        return false;
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

OpenFolder::Status OpenFolder::status(const QString &name) const
{
    Status status;
    struct stat entry;
    if (!isOpen() || ::fstatat(m_handle->fd, encoded(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return status;
    if (S_ISLNK(entry.st_mode))
        status.kind = Kind::Link;
    else if (S_ISDIR(entry.st_mode))
        status.kind = Kind::Folder;
    else if (S_ISREG(entry.st_mode))
        status.kind = Kind::File;
    else
        status.kind = Kind::Other;
    status.links = int(entry.st_nlink);
    status.size = qint64(entry.st_size);
    status.readOnly = !(entry.st_mode & S_IWUSR);
    return status;
}

QStringList OpenFolder::entries(bool withHidden) const
{
    QStringList names;
    if (!isOpen())
        return names;
    interlude(Act::List, QString());
    const int fd = ::openat(m_handle->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        fail(errno, QFileDevice::ReadError);
        return names;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && (withHidden || !name.startsWith('.')))
            names.append(QFile::decodeName(name));
    }
    ::closedir(listing);
    return names;
}

bool OpenFolder::read(const QString &name, const Take &take, qint64 maxSize) const
{
    if (!isOpen())
        return false;
    interlude(Act::Open, name);
    const int fd = ::openat(m_handle->fd, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno, QFileDevice::OpenError);
    struct stat file;
    bool ok = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && (maxSize < 0 || file.st_size <= maxSize);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (qint64 total = 0; ok;) {
        const ssize_t count = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (count < 0 && errno == EINTR)
            continue;
        total += count;
        if (count <= 0 || (maxSize >= 0 && total > maxSize)) {
            ok = count == 0;
            break;
        }
        ok = take(buffer.constData(), count);
    }
    if (!ok)
        fail(errno ? errno : EINVAL, QFileDevice::ReadError);
    ::close(fd);
    return ok;
}

bool OpenFolder::appendText(const QString &name, const QByteArray &lines) const
{
    if (!isOpen())
        return false;
    const int fd = ::openat(m_handle->fd, encoded(name).constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno, QFileDevice::OpenError);
    struct stat file;
    bool ok = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_nlink == 1;
    if (!ok)
        fail(EPERM, QFileDevice::OpenError);
    for (qint64 done = 0; ok && done < lines.size();) {
        const ssize_t count = ::write(fd, lines.constData() + done, size_t(lines.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0 || fail(errno, QFileDevice::WriteError);
        done += qMax<ssize_t>(count, 0);
    }
    ::close(fd);
    return ok;
}

// Windows refuses to delete a read-only file; the emulated computer keeps
// the rule that the attribute is never cleared on a file with other names.
bool OpenFolder::removeFile(const QString &name) const
{
    if (!isOpen())
        return false;
    interlude(Act::Remove, name);
    const Status entry = status(name);
    if (entry.kind == Kind::Missing)
        return fail(ENOENT, QFileDevice::RemoveError);
    if (entry.kind == Kind::Folder)
        return fail(EISDIR, QFileDevice::RemoveError);
    if (entry.kind == Kind::File && entry.readOnly && entry.links > 1) {
        m_errorText = QStringLiteral("read-only, with another name");
        m_error = QFileDevice::PermissionsError;
        return false;
    }
    return ::unlinkat(m_handle->fd, encoded(name).constData(), 0) == 0 || fail(errno, QFileDevice::RemoveError);
}

bool OpenFolder::removeFolder(const QString &name) const
{
    if (!isOpen())
        return false;
    interlude(Act::Remove, name);
    const int flags = status(name).kind == Kind::Link ? 0 : AT_REMOVEDIR;
    return ::unlinkat(m_handle->fd, encoded(name).constData(), flags) == 0
        || fail(errno, QFileDevice::RemoveError);
}

bool OpenFolder::rename(const QString &name, const OpenFolder &to, const QString &newName, bool replace) const
{
    if (!isOpen() || !to.isOpen())
        return false;
    interlude(Act::Rename, name);
    if (replace && to.status(newName).kind == Kind::Folder)
        return fail(EISDIR, QFileDevice::RenameError);
    if (replace && to.isRunningProgram(newName))
        return fail(ETXTBSY, QFileDevice::RenameError);
    const int moved = ::renameat2(m_handle->fd, encoded(name).constData(), to.m_handle->fd,
                                  encoded(newName).constData(), replace ? 0 : RENAME_NOREPLACE);
    return moved == 0 || fail(errno, QFileDevice::RenameError);
}

// Windows replaces no program while it runs; here it could be, so the
// emulated computer refuses it as Windows does. A running program cannot be
// opened for writing here either; opening without truncating changes
// nothing.
bool OpenFolder::isRunningProgram(const QString &name) const
{
    if (status(name).kind != Kind::File)
        return false;
    const int fd = ::openat(m_handle->fd, encoded(name).constData(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd < 0 && errno == ETXTBSY;
}

QFileDevice::Permissions OpenFolder::permissions() const
{
    struct stat status;
    if (!isOpen() || ::fstat(m_handle->fd, &status) != 0)
        return {};
    return UnixMode::permissions(status.st_mode);
}

bool OpenFolder::setPermissions(QFileDevice::Permissions permissions) const
{
    if (!isOpen())
        return false;
    interlude(Act::Change, QString());
    const mode_t mode = UnixMode::of(permissions);
    // A folder that could only be passed through has no descriptor to
    // change it by; its own entry in /proc names exactly that folder.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_handle->fd);
    return ::fchmod(m_handle->fd, mode) == 0 || ::chmod(self.constData(), mode) == 0
        || fail(errno, QFileDevice::PermissionsError);
}

quintptr OpenFolder::native() const
{
    return quintptr(m_handle->fd);
}

bool OpenFolder::fail(int systemError, QFileDevice::FileError kind) const
{
    m_errorText = qt_error_string(systemError);
    m_error = kind;
    return false;
}
