#pragma once

#include <QString>

// The status codes come from ntstatus.h, which windows.h partly repeats.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

// The few native calls that open and rename a file relative to an open
// folder, which the Win32 calls cannot: OpenFolder and NewFile on Windows.
namespace NtFile {

// Opens name in the folder root (an absolute NT path such as "\??\C:\" when
// root is null) with FILE_OPEN_REPARSE_POINT, so that a link or junction is
// opened as itself. created tells whether this call made it.
NTSTATUS open(HANDLE root, const QString &name, ACCESS_MASK access, ULONG disposition, ULONG options, HANDLE *handle,
              bool *created = nullptr);

// Renames the open file to name in the folder to, replacing what stands
// there when replace is set.
NTSTATUS rename(HANDLE file, HANDLE to, const QString &name, bool replace);

// Sets the file's attributes by its handle (FILE_ATTRIBUTE_NORMAL for none).
bool setAttributes(HANDLE file, DWORD attributes);
// Marks the open file for deletion when its last handle closes.
bool markForDeletion(HANDLE file);

// Whether Wine runs this program. Wine runs every process of the signed-in
// user as that user, elevated or not, and renames into another folder only
// by a full path: the few places that allow for it ask this.
bool underWine();

// The system's text for a status.
QString errorText(NTSTATUS status);
// The Win32 error of a status.
DWORD win32Error(NTSTATUS status);

} // namespace NtFile
