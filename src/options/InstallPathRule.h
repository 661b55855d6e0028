#pragma once

#include <QString>

// What the options page accepts as an install folder, typed or picked, before
// anything is written there.
//
// Accepted: a folder below a drive ("D:\Apps\Product", "D:/Apps/" with
// either separator, repeated or trailing ones, "." for the folder itself) or
// below a share ("\\server\share\Apps"), its names holding any letters,
// spaces and signs that Windows names may hold (Chinese, "&", "(x86)").
//
// Refused:
// - a relative path ("Apps\Product"), which would land below whatever
//   the working folder happens to be, and a drive-relative one ("D:Apps",
//   "\Apps"), which depends on the drive's current folder;
// - a drive or a share itself ("D:\", "\\server\share"): the payload would
//   be spread over its top folder, among the user's own files;
// - a name with a character Windows names cannot hold (< > : " / \ | ? * and
//   control characters), a device name ("CON", "nul.txt"), or one that ends
//   in a dot or a space (".." too): Windows drops those, so the files would
//   land somewhere other than the folder recorded for the uninstall entry
//   and the shortcuts;
// - a folder so deep that the payload's deepest file would reach the
//   260-character limit (MAX_PATH) of the programs that read the installed
//   files, the product itself among them.
class InstallPathRule
{
public:
    // For a payload whose longest entry name (relative to the install folder)
    // has that many characters.
    explicit InstallPathRule(int longestEntryName);

    // For the payload that the installer carries; it is read once.
    static InstallPathRule forPayload();

    bool accepts(const QString &folder) const;

    // Whether the two paths name the same folder the way Windows resolves
    // them: either separator, repeated and trailing separators and "."
    // names make no difference, nor does case.
    static bool sameFolder(const QString &one, const QString &other);

private:
    int m_longestEntryName;
};
