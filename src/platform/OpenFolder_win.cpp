#include "platform/OpenFolder.h"

#include "platform/NtFile.h"

#include <QDir>

#include <iterator>
#include <vector>

struct OpenFolder::Handle
{
    explicit Handle(HANDLE opened)
        : handle(opened)
    {
    }
    ~Handle() { CloseHandle(handle); }
    const HANDLE handle;
};

namespace {

constexpr ACCESS_MASK FolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// A handle that closes itself.
struct Entry
{
    ~Entry()
    {
        if (handle)
            CloseHandle(handle);
    }
    HANDLE handle = nullptr;
};

bool informationOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION *information)
{
    return GetFileInformationByHandle(handle, information);
}

bool isReparsePoint(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    return informationOf(handle, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// "\\??\\C:\\..." for the folder an open handle stands for.
QString finalPathOf(HANDLE handle)
{
    wchar_t path[32768];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, DWORD(std::size(path)), VOLUME_NAME_DOS);
    if (length == 0 || length >= std::size(path))
        return QString();
    QString text = QString::fromWCharArray(path, int(length));
    if (text.startsWith(QLatin1String("\\\\?\\")))
        text = QStringLiteral("\\??\\") + text.mid(4);
    return text;
}

} // namespace

// A drive ("C:") starts at its root, a share ("//server/share") at the
// share's root: both the administrator's to change.
OpenFolder OpenFolder::openStart(const QString &cleanPath, QStringList *levels)
{
    QStringList parts = cleanPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString start;
    if (cleanPath.startsWith(QLatin1String("//")) && parts.size() >= 2) {
        start = QStringLiteral("\\??\\UNC\\%1\\%2\\").arg(parts.at(0), parts.at(1));
        parts = parts.mid(2);
    } else if (!parts.isEmpty() && parts.first().size() == 2 && parts.first().at(1) == QLatin1Char(':')) {
        start = QStringLiteral("\\??\\%1\\").arg(parts.takeFirst());
    }
    *levels = parts;
    OpenFolder folder;
    folder.m_path = cleanPath.section(QLatin1Char('/'), 0, cleanPath.startsWith(QLatin1String("//")) ? 3 : 0);
    if (start.isEmpty()) {
        folder.fail(int(STATUS_OBJECT_PATH_NOT_FOUND), QFileDevice::OpenError);
        return folder;
    }
    HANDLE handle = nullptr;
    const NTSTATUS status = NtFile::open(nullptr, start, FolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE, &handle);
    if (!NT_SUCCESS(status)) {
        folder.fail(int(status), QFileDevice::OpenError);
        return folder;
    }
    folder.m_handle = std::make_shared<Handle>(handle);
    return folder;
}

// A link or junction is opened as itself and then let go; a volume mounted
// into a folder has the junction's reparse tag and goes the same way.
OpenFolder OpenFolder::child(const QString &name, bool make, bool *created) const
{
    if (created)
        *created = false;
    OpenFolder opened;
    opened.m_path = filePath(name);
    if (!isOpen())
        return opened;
    interlude(make ? Act::Make : Act::Open, name);
    HANDLE handle = nullptr;
    // Changing the folder's attribute needs a right that opening alone does not.
    NTSTATUS opening = NtFile::open(m_handle->handle, name, FolderAccess | FILE_WRITE_ATTRIBUTES,
                                    make ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, &handle, created);
    if (opening == STATUS_ACCESS_DENIED)
        opening = NtFile::open(m_handle->handle, name, FolderAccess, make ? FILE_OPEN_IF : FILE_OPEN,
                               FILE_DIRECTORY_FILE, &handle, created);
    if (!NT_SUCCESS(opening)) {
        opened.m_linkInTheWay = status(name).kind == Kind::Link;
        opened.fail(int(opening), QFileDevice::OpenError);
        return opened;
    }
    if (isReparsePoint(handle)) {
        CloseHandle(handle);
        opened.m_linkInTheWay = true;
        opened.fail(int(STATUS_REPARSE_POINT_NOT_RESOLVED), QFileDevice::OpenError);
        return opened;
    }
    opened.m_handle = std::make_shared<Handle>(handle);
    return opened;
}

bool OpenFolder::isMountPoint() const
{
    return false; // refused as a reparse point when it was opened
}

OpenFolder::Status OpenFolder::status(const QString &name) const
{
    Status status;
    Entry entry;
    if (!isOpen() || !NT_SUCCESS(NtFile::open(m_handle->handle, name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, &entry.handle)))
        return status;
    BY_HANDLE_FILE_INFORMATION information;
    if (!informationOf(entry.handle, &information)) {
        status.kind = Kind::Other;
        return status;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        status.kind = Kind::Link;
    else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.kind = Kind::Folder;
    else
        status.kind = Kind::File;
    status.links = int(information.nNumberOfLinks);
    status.size = qint64(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    status.readOnly = information.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    return status;
}

QStringList OpenFolder::entries(bool withHidden) const
{
    QStringList names;
    if (!isOpen())
        return names;
    interlude(Act::List, QString());
    std::vector<char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(m_handle->handle, kind, buffer.data(), DWORD(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (size_t offset = 0;;) {
            const auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer.data() + offset);
            const QString name = QString::fromWCharArray(entry->FileName, int(entry->FileNameLength / sizeof(wchar_t)));
            const bool hidden = entry->FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
            if (name != QLatin1String(".") && name != QLatin1String("..") && (withHidden || !hidden))
                names.append(name);
            if (!entry->NextEntryOffset)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    return names;
}

bool OpenFolder::read(const QString &name, const Take &take, qint64 maxSize) const
{
    if (!isOpen())
        return false;
    interlude(Act::Open, name);
    Entry entry;
    const NTSTATUS status = NtFile::open(m_handle->handle, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                         FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, &entry.handle);
    if (!NT_SUCCESS(status))
        return fail(int(status), QFileDevice::OpenError);
    BY_HANDLE_FILE_INFORMATION information;
    if (!informationOf(entry.handle, &information) || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return fail(int(STATUS_ACCESS_DENIED), QFileDevice::ReadError);
    const qint64 size = qint64(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    if (maxSize >= 0 && size > maxSize)
        return fail(int(STATUS_FILE_TOO_LARGE), QFileDevice::ReadError);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (qint64 total = 0;;) {
        DWORD count = 0;
        if (!ReadFile(entry.handle, buffer.data(), DWORD(buffer.size()), &count, nullptr))
            return fail(int(STATUS_UNEXPECTED_IO_ERROR), QFileDevice::ReadError);
        total += count;
        if (count == 0)
            return true;
        if ((maxSize >= 0 && total > maxSize) || !take(buffer.constData(), count))
            return fail(int(STATUS_FILE_TOO_LARGE), QFileDevice::ReadError);
    }
}

bool OpenFolder::appendText(const QString &name, const QByteArray &lines) const
{
    if (!isOpen())
        return false;
    Entry entry;
    const NTSTATUS status = NtFile::open(m_handle->handle, name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_OPEN_IF,
                                         FILE_NON_DIRECTORY_FILE, &entry.handle);
    if (!NT_SUCCESS(status))
        return fail(int(status), QFileDevice::OpenError);
    BY_HANDLE_FILE_INFORMATION information;
    if (!informationOf(entry.handle, &information) || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || information.nNumberOfLinks != 1)
        return fail(int(STATUS_ACCESS_DENIED), QFileDevice::OpenError);
    QByteArray text = lines;
    text.replace("\n", "\r\n");
    DWORD written = 0;
    if (!WriteFile(entry.handle, text.constData(), DWORD(text.size()), &written, nullptr) || written != DWORD(text.size()))
        return fail(int(STATUS_UNEXPECTED_IO_ERROR), QFileDevice::WriteError);
    return true;
}

// Opened as itself, the entry is checked and deleted by its handle: the
// name may lead elsewhere by now, the handle does not.
bool OpenFolder::removeFile(const QString &name) const
{
    if (!isOpen())
        return false;
    interlude(Act::Remove, name);
    Entry entry;
    const NTSTATUS status = NtFile::open(m_handle->handle, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         FILE_OPEN, 0, &entry.handle);
    if (!NT_SUCCESS(status))
        return fail(int(status), QFileDevice::RemoveError);
    BY_HANDLE_FILE_INFORMATION information;
    if (!informationOf(entry.handle, &information))
        return fail(int(STATUS_ACCESS_DENIED), QFileDevice::RemoveError);
    const DWORD attributes = information.dwFileAttributes;
    const bool isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink)
        return fail(int(STATUS_FILE_IS_A_DIRECTORY), QFileDevice::RemoveError);
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        if (information.nNumberOfLinks > 1) {
            m_errorText = QStringLiteral("read-only, with another name");
            m_error = QFileDevice::PermissionsError;
            return false;
        }
        NtFile::setAttributes(entry.handle, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return NtFile::markForDeletion(entry.handle) || fail(int(STATUS_CANNOT_DELETE), QFileDevice::RemoveError);
}

bool OpenFolder::removeFolder(const QString &name) const
{
    if (!isOpen())
        return false;
    interlude(Act::Remove, name);
    Entry entry;
    const NTSTATUS status =
        NtFile::open(m_handle->handle, name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE, &entry.handle);
    if (!NT_SUCCESS(status))
        return fail(int(status), QFileDevice::RemoveError);
    return NtFile::markForDeletion(entry.handle) || fail(int(STATUS_DIRECTORY_NOT_EMPTY), QFileDevice::RemoveError);
}

bool OpenFolder::rename(const QString &name, const OpenFolder &to, const QString &newName, bool replace) const
{
    if (!isOpen() || !to.isOpen())
        return false;
    interlude(Act::Rename, name);
    if (replace && to.status(newName).kind == Kind::Folder)
        return fail(int(STATUS_FILE_IS_A_DIRECTORY), QFileDevice::RenameError);
    Entry entry;
    NTSTATUS status = NtFile::open(m_handle->handle, name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, &entry.handle);
    if (NT_SUCCESS(status))
        status = NtFile::rename(entry.handle, to.m_handle->handle, newName, replace);
    // Wine renames into another folder only by a full path: the one the
    // open folder has now, read from its handle. Windows renames by the
    // handle, and a path is never tried there.
    if (!NT_SUCCESS(status) && entry.handle && to.m_handle != m_handle && NtFile::underWine()) {
        const QString folder = finalPathOf(to.m_handle->handle);
        if (!folder.isEmpty())
            status = NtFile::rename(entry.handle, nullptr, folder + QLatin1Char('\\') + newName, replace);
    }
    return NT_SUCCESS(status) || fail(int(status), QFileDevice::RenameError);
}

QFileDevice::Permissions OpenFolder::permissions() const
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!isOpen() || !informationOf(m_handle->handle, &information))
        return {};
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                           | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return permissions;
}

// Windows has only the read-only attribute, which Qt sets from the owner's
// write permission.
bool OpenFolder::setPermissions(QFileDevice::Permissions permissions) const
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!isOpen() || !informationOf(m_handle->handle, &information))
        return false;
    interlude(Act::Change, QString());
    DWORD attributes = information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (!(permissions & QFileDevice::WriteOwner))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return NtFile::setAttributes(m_handle->handle, attributes) || fail(int(STATUS_ACCESS_DENIED), QFileDevice::PermissionsError);
}

quintptr OpenFolder::native() const
{
    return quintptr(m_handle->handle);
}

// On Windows the error is an NTSTATUS.
bool OpenFolder::fail(int systemError, QFileDevice::FileError kind) const
{
    m_errorText = NtFile::errorText(NTSTATUS(systemError));
    m_error = kind;
    return false;
}
