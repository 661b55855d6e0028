#include "platform/Platform.h"

#include "platform/NewFile.h"
#include "platform/OpenFolder.h"
#include "platform/RegistryKey.h"
#include "platform/ShellLink.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSharedMemory>

#include <QStandardPaths>

#include <mutex>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString userName()
{
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QStringLiteral("User") : name;
}

void layOutSystemRoot(const QString &root)
{
    const QString user = userName();
    const QStringList folders = {
        QStringLiteral("c/Windows/Fonts"),
        QStringLiteral("c/Windows/System32"),
        QStringLiteral("c/ProgramData/Microsoft/Windows/Start Menu/Programs"),
        QStringLiteral("c/Program Files (x86)/Common Files"),
        QStringLiteral("c/Users/%1/Desktop").arg(user),
        QStringLiteral("c/Users/%1/AppData/Roaming").arg(user),
        QStringLiteral("c/Users/%1/AppData/Local").arg(user),
    };
    for (const QString &folder : folders)
        QDir(root).mkpath(folder);
}

// Below the system root: the shares "\\server\share" of the emulated network.
const QString ShareFolder = QStringLiteral("/unc");

const QRegularExpression DrivePrefix(QStringLiteral("^([A-Za-z]):(?=/|$)"));

// The part of a drive path after "X:" with its "." and ".." resolved the way
// Windows does: ".." at the top of the drive stays there, so no drive path
// leads out of the system root. A trailing separator is kept.
QString resolvedBelowDrive(const QString &rest)
{
    if (rest.isEmpty())
        return rest;
    QString resolved = QDir::cleanPath(rest);
    while (resolved == QLatin1String("/..") || resolved.startsWith(QLatin1String("/../")))
        resolved.remove(0, 3);
    if (rest.endsWith(QLatin1Char('/')) && !resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

// A share path ("//server/share/rest", any server, "." and "?" too) with
// its server and share in lower case, as Windows compares them, resolved as
// one folder tree whose top no ".." climbs above. Null for any other path.
QString normalizedShare(const QString &path)
{
    if (!path.startsWith(QLatin1String("//")))
        return QString();
    QStringList parts = resolvedBelowDrive(path.mid(1)).split(QLatin1Char('/'));
    for (int i = 1; i < qMin(3, parts.size()); ++i)
        parts[i] = parts[i].toLower();
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// A Windows-form path with "/" separators only, without the Win32 long-path
// and device prefixes ("\\?\C:\...", "\\.\C:\...", "\\?\UNC\server\..."),
// which only tell Windows not to parse the rest, and with a drive path's or
// a share path's rest resolved.
QString normalized(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression devicePrefix(QStringLiteral("^//[?.]/(?=[A-Za-z]:(/|$))"));
    static const QRegularExpression sharePrefix(QStringLiteral("^//[?.]/UNC(?=/)"), QRegularExpression::CaseInsensitiveOption);
    p.remove(devicePrefix);
    p.replace(sharePrefix, QStringLiteral("/"));
    if (DrivePrefix.match(p).hasMatch())
        p = p.left(2) + resolvedBelowDrive(p.mid(2));
    const QString share = normalizedShare(p);
    return share.isNull() ? p : share;
}

// Where Windows keeps its own programs, which it runs by bare name.
const QStringList ProgramExtensions = { QStringLiteral(".com"), QStringLiteral(".exe"), QStringLiteral(".bat"),
                                        QStringLiteral(".cmd") };

// The folder of a Windows-form file path; a drive's top folder keeps its
// backslash ("C:\"), as "C:" alone would mean the drive's current folder.
QString windowsFolderOf(const QString &filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return QString();
    const QString folder = filePath.left(slash);
    return folder.size() == 2 && folder.at(1) == QLatin1Char(':') ? folder + QLatin1Char('\\') : folder;
}

// The value of an environment variable, its name in any case as Windows
// compares them; null when it is not set.
QString environmentValue(const QString &name)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return environment.value(key);
    }
    return QString();
}

// The text with each %NAME% replaced by the variable's value, as Windows
// expands a REG_EXPAND_SZ value; a variable that is not set stays as written.
QString withVariablesExpanded(const QString &text)
{
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString expanded;
    int done = 0;
    QRegularExpressionMatchIterator matches = variable.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString value = environmentValue(match.captured(1));
        expanded += text.mid(done, match.capturedStart() - done) + (value.isNull() ? match.captured() : value);
        done = match.capturedEnd();
    }
    return expanded + text.mid(done);
}

// A folder of the shell as Windows finds it: the hive's "User Shell Folders"
// value of that name, or the folder's default where there is none. The
// emulated registry keeps no value types; every value there is read as an
// expandable string, which is what Windows writes for these folders. Empty
// unless it names a folder by drive or share: a variable that is not set
// would leave a path relative to the working folder.
WindowsPath shellFolder(const QString &hive, const QString &name, const QString &defaultValue)
{
    static const QRegularExpression absolute(QStringLiteral("^([A-Za-z]:[\\\\/]|[\\\\/]{2}[^\\\\/])"));
    const RegistryKey folders(hive + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"));
    const QString value = folders.value(name);
    const QString folder = withVariablesExpanded(value.isEmpty() ? defaultValue : value);
    return absolute.match(folder).hasMatch() ? WindowsPath(folder) : WindowsPath();
}

// Whether a canonical path is where a file system is mounted, as the
// kernel's table of this process's mounts lists it. Read afresh each time
// (mounts come and go), but only the mount points: installations look at
// every folder on their way, and QStorageInfo would also read each device's
// label.
bool isMountPoint(const QString &canonicalPath)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (canonicalPath.isEmpty() || !table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(canonicalPath);
    for (const QByteArray &line : table.readAll().split('\n')) {
        // "<id> <parent> <major:minor> <root> <mount point> ...", blanks
        // and backslashes in the mount point written as octal escapes.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        QByteArray mountPoint = fields.at(4);
        for (int at = mountPoint.indexOf('\\'); at >= 0 && at + 3 < mountPoint.size(); at = mountPoint.indexOf('\\', at + 1))
            mountPoint.replace(at, 4, QByteArray(1, char(mountPoint.mid(at + 1, 3).toInt(nullptr, 8))));
        if (mountPoint == wanted)
            return true;
    }
    return false;
}

} // namespace

namespace Platform {

bool isEmulated()
{
    return true;
}

QString systemRoot()
{
    QString root = qEnvironmentVariable("TAVIO_SYSTEM_ROOT");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/TavioInstall/system");
    root = QDir::cleanPath(QDir(root).absolutePath());

    // Laid out once per root; both the GUI and the worker thread get here.
    static std::mutex mutex;
    static QString preparedRoot;
    std::lock_guard<std::mutex> locker(mutex);
    if (preparedRoot != root) {
        layOutSystemRoot(root);
        preparedRoot = root;
    }
    return root;
}

void prepareEnvironment()
{
    const QString user = userName();
    const struct {
        const char *name;
        QString value;
    } defaults[] = {
        { "APPDATA", QStringLiteral("C:\\Users\\%1\\AppData\\Roaming").arg(user) },
        { "CommonProgramFiles", QStringLiteral("C:\\Program Files (x86)\\Common Files") },
        { "HOMEDRIVE", QStringLiteral("C:") },
        { "HOMEPATH", QStringLiteral("\\Users\\%1").arg(user) },
        { "USERPROFILE", QStringLiteral("C:\\Users\\%1").arg(user) },
        { "ProgramData", QStringLiteral("C:\\ProgramData") },
    };
    for (const auto &d : defaults) {
        if (!qEnvironmentVariableIsSet(d.name))
            qputenv(d.name, d.value.toUtf8());
    }
    systemRoot();
}

WindowsPath desktopFolder()
{
    return shellFolder(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Desktop"),
                       QStringLiteral("%USERPROFILE%\\Desktop"));
}

WindowsPath commonProgramsFolder()
{
    return shellFolder(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("Common Programs"),
                       QStringLiteral("%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs"));
}

bool createShortcut(const WindowsPath &linkPath, const WindowsPath &targetPath)
{
    // Stored the way Windows stores it: backslashes, no "." or "..".
    const QString target = normalized(targetPath.text()).replace(QLatin1Char('/'), QLatin1Char('\\'));

    // Saved whole or not at all: a half-written link is worse than none.
    // Written anew in its folder held open and renamed over what stands
    // there, never through a link: the desktop is the user's.
    const QFileInfo path(QDir::cleanPath(linkPath.local()));
    NewFile link(OpenFolder::open(path.path()), path.fileName());
    const QByteArray bytes = ShellLink::compose(target, windowsFolderOf(target));
    return link.open() && link.write(bytes.constData(), bytes.size()) && link.commit();
}

ProgramStart startAsShellChild(QProcess &process)
{
    process.start(QIODevice::ReadWrite);
    return ProgramStart::Directly;
}

QString programFile(const WindowsPath &program)
{
    const QString name = program.text();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')))
        return program.local();
    // Never this machine's PATH: a program of this machine (its Wine's
    // regsvr32, say) would run as whoever runs the installer, outside the root.
    const QDir system(systemRoot() + QStringLiteral("/c/Windows/System32"));
    QStringList candidates;
    if (name.contains(QLatin1Char('.')))
        candidates << name;
    for (const QString &extension : ProgramExtensions)
        candidates << name + extension;
    for (const QString &candidate : qAsConst(candidates)) {
        const QFileInfo file(system.filePath(candidate));
        if (file.isFile() && file.isExecutable())
            return file.filePath();
    }
    // Not there: the start fails as on a computer without the program.
    return system.filePath(candidates.constFirst());
}

bool isLinkOrMountPoint(const QFileInfo &entry)
{
    if (entry.isSymLink())
        return true;
    // A folder that is the root of a mounted file system, bind mounts included.
    return entry.isDir() && isMountPoint(entry.canonicalFilePath());
}

int hardLinkCount(const QString &localPath)
{
    struct stat status;
    return ::lstat(QFile::encodeName(localPath).constData(), &status) == 0 ? int(status.st_nlink) : 0;
}

void releaseStaleSharedMemory(const QString &key)
{
    // A System V segment outlives a holder that was killed, and every later
    // create() of the key then fails. The last process to detach removes the
    // segment, and Qt its key file, so attaching and detaching removes it
    // exactly when nobody else is attached; a live holder keeps both.
    // Qt keys a segment by its key file's inode, and a file made anew can
    // get the inode of one deleted before, and with it the key of a segment
    // a killed holder left: the file is made first and looked at again
    // until no such segment stands under it.
    QSharedMemory probe(key);
    for (int stale = 0; stale < 64; ++stale) {
        QFile keyFile(probe.nativeKey());
        if (!keyFile.exists() && !keyFile.open(QIODevice::WriteOnly))
            return;
        keyFile.close();
        if (!probe.attach())
            return;
        probe.detach();
        if (keyFile.exists())
            return;
    }
}

void announceFonts(const QList<WindowsPath> &fonts)
{
    Q_UNUSED(fonts); // no session loads fonts here
}

void prefetch(const void *data, qint64 size)
{
    // madvise() wants the range to start on a page.
    static const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr start = quintptr(data) & ~(page - 1);
    if (data && size > 0)
        ::madvise(reinterpret_cast<void *>(start), size_t(quintptr(data) - start + quint64(size)), MADV_WILLNEED);
}

} // namespace Platform

WindowsPath WindowsPath::fromLocal(const QString &localPath)
{
    static const QRegularExpression drive(QStringLiteral("^/([a-z])(?=/|$)"));
    const QString root = Platform::systemRoot();
    if (!localPath.startsWith(root))
        return WindowsPath(localPath);
    const QString shares = root + ShareFolder;
    if (localPath.startsWith(shares + QLatin1Char('/')))
        return WindowsPath(QStringLiteral("\\\\") + localPath.mid(shares.size() + 1).replace(QLatin1Char('/'), QLatin1Char('\\')));
    const QRegularExpressionMatch match = drive.match(localPath.mid(root.size()));
    if (!match.hasMatch())
        return WindowsPath(localPath);
    const QString rest = localPath.mid(root.size() + match.capturedLength());
    return WindowsPath(match.captured(1).toUpper() + QLatin1Char(':') + (rest.isEmpty() ? QStringLiteral("/") : rest));
}

QString WindowsPath::local() const
{
    const QString path = normalized(m_text);
    // A share of the emulated network, never a path of this machine.
    if (path.startsWith(QLatin1String("//")))
        return Platform::systemRoot() + ShareFolder + path.mid(1);
    const QRegularExpressionMatch drive = DrivePrefix.match(path);
    if (!drive.hasMatch())
        return path;
    return Platform::systemRoot() + QLatin1Char('/') + drive.captured(1).toLower() + path.mid(2);
}
