#include "platform/DurableFiles.h"
#include "platform/NtFile.h"

#include <QDir>

#include <vector>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

namespace {

std::wstring nativePath(const QString &localPath)
{
    return QDir::toNativeSeparators(localPath).toStdWString();
}

// The owner this process gives what it makes: the administrators for an
// elevated program on Windows; the signed-in user under Wine, which runs
// all their processes as them. On Windows the signed-in user's own account
// is not enough: a program of theirs running without elevation may have
// made the folder.
bool isOwnDefaultOwner(PSID owner)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    std::vector<TOKEN_INFORMATION_CLASS> kinds = { TokenOwner };
    if (NtFile::underWine())
        kinds.push_back(TokenUser);
    bool own = false;
    for (const TOKEN_INFORMATION_CLASS kind : kinds) {
        DWORD size = 0;
        GetTokenInformation(token, kind, nullptr, 0, &size);
        std::vector<char> buffer(size);
        if (!size || !GetTokenInformation(token, kind, buffer.data(), size, &size))
            continue;
        const PSID sid = kind == TokenOwner ? reinterpret_cast<TOKEN_OWNER *>(buffer.data())->Owner
                                            : reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
        own = own || EqualSid(owner, sid);
    }
    CloseHandle(token);
    return own;
}

// An administrator or the system owns the entry: nobody else can have
// changed who may write in it.
bool ownedByAdministrators(const std::wstring &path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    const bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid)
                         || isOwnDefaultOwner(owner);
    LocalFree(descriptor);
    return trusted;
}

} // namespace

namespace Platform {

bool flushFolder(const QString &)
{
    return true;
}

void hideEntry(const QString &localPath)
{
    const std::wstring path = nativePath(localPath);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}

QString administratorsFolder(const QString &name, bool make)
{
    PWSTR programData = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData);
    const QString base = SUCCEEDED(result) ? QString::fromWCharArray(programData) : QString();
    CoTaskMemFree(programData);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QLatin1Char('\\') + name;
    const std::wstring path = nativePath(folder);

    // Full control for the system and the administrators, nothing for anyone
    // else, and nothing inherited from the folder above ("P"): ProgramData
    // lets every user make folders of their own.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (make) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                                  SDDL_REVISION_1, &descriptor, nullptr))
            return QString();
        SECURITY_ATTRIBUTES attributes = { sizeof attributes, descriptor, FALSE };
        const bool made = CreateDirectoryW(path.c_str(), &attributes);
        const DWORD error = GetLastError();
        LocalFree(descriptor);
        if (made)
            return QDir::fromNativeSeparators(folder);
        if (error != ERROR_ALREADY_EXISTS)
            return QString();
    }
    // One made beforehand by someone else may hold anything.
    const DWORD existing = GetFileAttributesW(path.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES
        || !(existing & FILE_ATTRIBUTE_DIRECTORY) || (existing & FILE_ATTRIBUTE_REPARSE_POINT)
        || !ownedByAdministrators(path))
        return QString();
    return QDir::fromNativeSeparators(folder);
}

} // namespace Platform
