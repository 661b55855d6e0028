/*
 * Writes a new file through a native handle that serves for its whole life: writing, setting
 * attributes, renaming and deleting all go through it, not through a path. open() creates the file
 * under a temporary name and commit() renames it, with a second try when a read-only file stood in
 * the way. A set temporary name means there is still something to discard; after a commit it is
 * empty, and the handle stays open for more writing.
 */
#include "platform/NewFile.h"

#include "platform/NtFile.h"


struct NewFile::Handle
{
    explicit Handle(HANDLE opened)
        : handle(opened)
    {
    }
    ~Handle() { CloseHandle(handle); }
    const HANDLE handle;
};

namespace {

// Windows refuses to replace a read-only file. The attribute is cleared
// where it belongs to this name alone (one name, no link) and the file
// replaced; a file with other names keeps it, and the rename fails.
bool clearReadOnly(HANDLE folder, const QString &name)
{
    HANDLE old = nullptr;
    // NtFile::open() does not follow links, so the attributes read and changed here are those of
    // the entry itself, never of a link's target.
    if (!NT_SUCCESS(NtFile::open(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE, &old)))
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    // False also when the file was not read-only to begin with: the refusal then had another
    // cause, and commit() does not try again.
    const bool cleared = GetFileInformationByHandle(old, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                         && !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                         && information.nNumberOfLinks == 1
                         && NtFile::setAttributes(old, information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    CloseHandle(old);
    return cleared;
}

} // namespace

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
    const HANDLE folder = HANDLE(m_folder.native());
    // Starts as a collision so that the loop is entered; after that only a name already taken
    // brings another round.
    NTSTATUS status = STATUS_OBJECT_NAME_COLLISION;
    for (int attempt = 0; attempt < 16 && status == STATUS_OBJECT_NAME_COLLISION; ++attempt) {
        const QString name = temporaryName();
        HANDLE handle = nullptr;
        // DELETE access is what lets this same handle rename the file in commit() and delete it in
        // discard().
        status = NtFile::open(folder, name,
                              GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                              FILE_NON_DIRECTORY_FILE, &handle);
        if (NT_SUCCESS(status)) {
            m_temporaryName = name;
            m_handle = std::make_unique<Handle>(handle);
            return true;
        }
    }
    m_errorText = NtFile::errorText(status);
    m_error = QFileDevice::OpenError;
    return false;
}

bool NewFile::write(const char *data, qint64 count)
{
    if (!m_handle)
        return false;
    while (count > 0) {
        DWORD written = 0;
        // WriteFile counts in 32 bits: an uncapped 4 GiB would be cast to 0, so each call gets at
        // most 1 GiB.
        if (!WriteFile(m_handle->handle, data, DWORD(qMin<qint64>(count, 1 << 30)), &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            m_errorText = qt_error_string(int(error));
            m_error = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? QFileDevice::ResourceError
                                                                                  : QFileDevice::WriteError;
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
    // Of the permissions only the owner's write bit counts here: ReadOwner alone makes the file
    // read-only, ReadOwner with WriteOwner does not, and an empty set changes nothing.
    if ((durable && !FlushFileBuffers(m_handle->handle))
        || (permissions && !(permissions & QFileDevice::WriteOwner)
            && !NtFile::setAttributes(m_handle->handle, FILE_ATTRIBUTE_READONLY))) {
        m_errorText = qt_error_string(int(GetLastError()));
        m_error = QFileDevice::WriteError;
        discard();
        return false;
    }
    const HANDLE folder = HANDLE(m_folder.native());
    NTSTATUS status = NtFile::rename(m_handle->handle, folder, m_name, true);
    if (status == STATUS_ACCESS_DENIED && clearReadOnly(folder, m_name))
        status = NtFile::rename(m_handle->handle, folder, m_name, true);
    if (!NT_SUCCESS(status)) {
        // Like a file that cannot be opened for writing.
        m_busy = true;
        m_errorText = NtFile::errorText(status);
        m_error = QFileDevice::OpenError;
        discard();
        return false;
    }
    // From here on discard() does nothing, so the destructor closes the file without deleting it.
    m_temporaryName.clear();
    return true;
}

// Deleted by its own handle: the temporary name may be anybody's by now.
void NewFile::discard()
{
    if (m_temporaryName.isEmpty())
        return;
    // Marked while the handle is still open; the file goes once its last handle is closed.
    NtFile::markForDeletion(m_handle->handle);
    m_handle.reset();
    m_temporaryName.clear();
}
