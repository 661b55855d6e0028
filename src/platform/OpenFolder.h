#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A folder held open, and the one way in which the installer and the
// uninstaller change the disk: every write, rename and deletion names an
// entry of a folder opened here, never a path.
//
// Both programs run with administrator rights in folders that an ordinary
// user can change (the profile, a folder under D:\). A path checked and then
// used again is the user's to redirect: between the two a folder can become
// a link or junction to anywhere. So a folder is opened one level at a time
// from a start the user cannot change (the drive, or the file system's
// root), none of the levels through a link, a junction or a mount point
// below the start, and later acts go through the open handle: whatever the
// name leads to meanwhile, they stay in the folder that was opened.
//
// On Windows a handle from NtCreateFile, each level opened relative to its
// parent with FILE_OPEN_REPARSE_POINT; here a descriptor from openat with
// O_NOFOLLOW. Copies share the handle.
class OpenFolder
{
public:
    enum class Kind { Missing, File, Folder, Link, Other };
    struct Status
    {
        Kind kind = Kind::Missing;
        int links = 0;        // names the file has (hard links)
        qint64 size = 0;
        bool readOnly = false;
    };

    // What a test may do between the opening of a folder and an act in it.
    enum class Act { Open, Make, Write, Rename, Remove, List, Change };
    using Interlude = std::function<void(const QString &folderPath, Act act, const QString &name)>;

    OpenFolder() = default;

    // Opens localPath, an absolute path of this machine's, level by level
    // without following links. Never creates anything.
    static OpenFolder open(const QString &localPath);
    // Opens localPath like open(), creating the levels that are missing;
    // made, when given, gets their paths, outermost first, each just before
    // it is created.
    static OpenFolder make(const QString &localPath, const std::function<void(const QString &)> &made = {});

    bool isOpen() const { return bool(m_handle); }
    // The path it was opened by, for logs and results; what lies there may
    // have changed since.
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // Why the last act that failed failed, and how.
    const QString &errorText() const { return m_errorText; }
    QFileDevice::FileError error() const { return m_error; }

    // A folder in this one, never through a link. A mount point is opened
    // (isMountPoint() tells); a link or junction is not: linkInTheWay() then
    // says so.
    OpenFolder folder(const QString &name) const;
    // As folder(), making the folder when there is none; created tells
    // whether this call made it.
    OpenFolder makeFolder(const QString &name, bool *created = nullptr) const;
    // The folder at a relative path below this one ("bin/32bit"), each level
    // opened as folder() does; this folder itself for an empty path.
    OpenFolder folderAt(const QString &relativePath) const;
    bool linkInTheWay() const { return m_linkInTheWay; }
    // The root of another file system mounted here.
    bool isMountPoint() const;

    // The entry itself, never what it leads to.
    Status status(const QString &name) const;
    // Names of the entries, "." and ".." left out, in no particular order;
    // without the hidden and system ones unless withHidden.
    QStringList entries(bool withHidden = true) const;
    // Reads a plain file of this folder (never a link) to its end, piece by
    // piece into take, which may stop it by returning false. False when the
    // file cannot be read whole, or is larger than maxSize when that is set.
    using Take = std::function<bool(const char *data, qint64 count)>;
    bool read(const QString &name, const Take &take, qint64 maxSize = -1) const;
    // The same, whole; empty when it cannot be read.
    QByteArray readAll(const QString &name, qint64 maxSize) const;
    // Copies a plain file of this folder (never a link) to newName in to,
    // written anew and renamed over what stands there (NewFile). False,
    // errorText() saying why, when it cannot be read or written whole.
    bool copy(const QString &name, const OpenFolder &to, const QString &newName) const;

    // Appends lines ("\n" ends each) to a plain file of this folder, made
    // when there is none, with the system's line ends (CRLF on Windows).
    // Never through a link, and never into a file with other names (a hard
    // link), whose other name may be anywhere: false then, nothing written.
    // No interlude: logs are written between the acts a test watches.
    bool appendText(const QString &name, const QByteArray &lines) const;

    // Removes a file, or a link or junction itself. A read-only file loses
    // the attribute first (Windows deletes none), unless it has another name:
    // the attribute belongs to the file, not to this name. Folders stay.
    bool removeFile(const QString &name) const;
    // Removes an empty folder, or a link or junction to a folder itself.
    bool removeFolder(const QString &name) const;
    // Moves an entry to newName in to (on the same volume), replacing what
    // stands there when replace is set: a file or a link goes as itself, and
    // the entry replaced is never written through. A folder is never
    // replaced.
    bool rename(const QString &name, const OpenFolder &to, const QString &newName, bool replace) const;

    // The folder's own permissions (Windows: the read-only attribute).
    QFileDevice::Permissions permissions() const;
    bool setPermissions(QFileDevice::Permissions permissions) const;

    // Tests only: called between the opening of a folder and each act in
    // it, so that a test can swap the folder for a link right there. One
    // for the whole process; an empty function ends it.
    static void setInterlude(const Interlude &interlude);

private:
    friend class NewFile;
    struct Handle;

    // The descriptor or handle, for NewFile.
    quintptr native() const;
    OpenFolder(std::shared_ptr<Handle> handle, const QString &path);
    // The start of the way to cleanPath, opened, and the levels below it.
    static OpenFolder openStart(const QString &cleanPath, QStringList *levels);
    static OpenFolder openLevels(const QString &localPath, const std::function<void(const QString &)> *made);
    OpenFolder child(const QString &name, bool make, bool *created) const;
    void interlude(Act act, const QString &name) const;
    bool fail(int systemError, QFileDevice::FileError kind) const;
#ifndef Q_OS_WIN
    bool isRunningProgram(const QString &name) const;
#endif

    std::shared_ptr<Handle> m_handle;
    QString m_path;
    bool m_linkInTheWay = false;
    mutable QString m_errorText;
    mutable QFileDevice::FileError m_error = QFileDevice::NoError;
};
