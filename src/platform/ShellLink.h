#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a Windows shell link (.lnk) as Microsoft's "Shell Link Binary
// File Format" (MS-SHLLINK) lays them out, for writing links where Windows'
// own shell is not at hand.
namespace ShellLink {

// A link to target, a Windows-form absolute path ("D:\Apps\x.exe"), that
// starts it in workingFolder. The target is recorded as the local base path
// of the link information, in Unicode so that any name survives; the link
// carries no arguments, description or icon.
QByteArray compose(const QString &target, const QString &workingFolder);

} // namespace ShellLink
