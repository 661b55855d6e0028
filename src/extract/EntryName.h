#pragma once

#include <QString>

namespace Tavio {

// What an archive entry's name allows.
class EntryName
{
public:
    // True when the name leads to a place inside the target folder that
    // Windows can name: relative, without a drive, a step up, a character
    // Windows forbids in names (control characters and <>:"|?*), a segment
    // that ends in a dot or a space, or a device name. A name beginning with
    // ":" would also be read by Qt as one of its resources.
    static bool isSafe(const QString &name);

    // True when a destination that cannot be opened for writing may stay as
    // it is: the two libraries a running product keeps open ("CVNCam.dll",
    // "vcruntime140.dll" anywhere in a folder), and the runtime installer
    // "vc_redist.x86.exe" at the archive's root, which an earlier
    // installation may still be running.
    static bool mayStayInUse(const QString &name, const QString &destination);

    // The same text for two paths that Windows takes for one file, whatever
    // their separators and letter case.
    static QString key(const QString &path);
};

} // namespace Tavio
