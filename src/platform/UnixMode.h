#pragma once

#include <QFileDevice>

#include <sys/stat.h>

// Qt's permissions as a Unix mode and back, for the emulated computer's
// file calls on descriptors. Qt's owner and user bits are both the owner's.
namespace UnixMode {

struct Bit
{
    QFileDevice::Permissions permissions;
    mode_t mode;
};

inline const Bit (&bits())[9]
{
    static const Bit table[9] = {
        { QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR },
        { QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR },
        { QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP },
        { QFileDevice::WriteGroup, S_IWGRP },
        { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH },
        { QFileDevice::WriteOther, S_IWOTH },
        { QFileDevice::ExeOther, S_IXOTH },
    };
    return table;
}

inline mode_t of(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    for (const Bit &bit : bits()) {
        if (permissions & bit.permissions)
            mode |= bit.mode;
    }
    return mode;
}

inline QFileDevice::Permissions permissions(mode_t mode)
{
    QFileDevice::Permissions permissions;
    for (const Bit &bit : bits()) {
        if (mode & bit.mode)
            permissions |= bit.permissions;
    }
    return permissions;
}

} // namespace UnixMode
