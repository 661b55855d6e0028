/*
 * Opens and renames files relative to an open folder handle, which the Win32 calls that take paths
 * do not offer. open() and rename() return an NTSTATUS, which win32Error() and errorText()
 * translate; setAttributes() and markForDeletion() return a bool and leave their cause in
 * GetLastError().
 */
#include "platform/NtFile.h"

#include <vector>

namespace NtFile {

NTSTATUS open(HANDLE root, const QString &name, ACCESS_MASK access, ULONG disposition, ULONG options, HANDLE *handle,
              bool *created)
{
    std::wstring text = name.toStdWString();
    UNICODE_STRING string;
    string.Buffer = text.data();
    // Counted in bytes, without a terminating null: "ab" gives 4.
    string.Length = USHORT(text.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &string, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io = {};
    *handle = nullptr;
    // Synchronous handles need SYNCHRONIZE, so it is added to whatever the caller asks for.
    // FILE_OPEN_REPARSE_POINT opens a link itself rather than its target.
    const NTSTATUS status = NtCreateFile(handle, access | SYNCHRONIZE, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (created)
        *created = NT_SUCCESS(status) && io.Information == FILE_CREATED;
    return status;
}

NTSTATUS rename(HANDLE file, HANDLE to, const QString &name, bool replace)
{
    const std::wstring text = name.toStdWString();
    const size_t nameBytes = text.size() * sizeof(wchar_t);
    // The name follows the structure's fixed part in the same block, so the buffer has room for
    // both.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + nameBytes);
    auto *info = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = to;
    info->FileNameLength = ULONG(nameBytes);
    memcpy(info->FileName, text.data(), nameBytes);
    IO_STATUS_BLOCK io = {};
    return NtSetInformationFile(file, &io, info, ULONG(buffer.size()), FileRenameInformation);
}

bool setAttributes(HANDLE file, DWORD attributes)
{
    FILE_BASIC_INFO basic = {};
    // Zero means "leave unchanged" to Windows, so clearing the last attribute has to be asked for
    // as NORMAL; the times, left at zero, stay as they are.
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
}

bool markForDeletion(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

bool underWine()
{
    // Looked up once per process: only Wine's ntdll exports this function.
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

QString errorText(NTSTATUS status)
{
    return qt_error_string(int(win32Error(status)));
}

DWORD win32Error(NTSTATUS status)
{
    return RtlNtStatusToDosError(status);
}

} // namespace NtFile
