#include "TestTree.h"

#include "globalinclude.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <quazip.h>
#include <quazipfile.h>

namespace TestTree {

namespace {

// Everything the tests and the installer may leave on a real computer.
const char *const TestPaths[] = {
    "C:\\b.txt", "C:\\Work", "C:\\Old", "C:\\Users\\tester", "C:\\Program Files (x86)\\CorvaneLite",
    "C:\\Program Files\\CorvaneLite", "C:\\Program Files (x86)\\直播 工具",
};
// Font names without the " (TrueType)" that ends their registry values; clearRealComputer()
// appends it.
const char *const TestFontNames[] = {
    "DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Mono", "DejaVu Sans Mono Bold", "DejaVu Serif", "DejaVu Serif Bold",
};

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder must not get here: removing recursively through it would empty the folder
    // it points to.
    if (info.isDir() && !info.isSymbolicLink())
        return QDir(path).removeRecursively();
    // Windows refuses to delete a read-only file, so write permission comes first.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A folder with a shell link's name (a test's empty "x.lnk" folder,
    // blocking a shortcut) is a link to QFileInfo and QDir on Windows, and no
    // file to remove: only removing it by its name as a folder takes it.
    return QFile::remove(path) || QDir().rmdir(path);
}

void clearRealComputer()
{
    // A variable that is set but empty stops the program too. This check has to stay ahead of
    // everything that deletes.
    if (qEnvironmentVariableIsEmpty("TAVIO_DISPOSABLE_COMPUTER"))
        qFatal("These tests change the computer; they run only where TAVIO_DISPOSABLE_COMPUTER is set.");

    // Wine lets rmdir take the folder behind an emptied drive (Windows refuses
    // to remove a drive's root); a file of its own keeps the drive D:.
    const QString keeper = QStringLiteral("D:/keeps the drive");
    QStringList doomed;
    for (const QString &entry : QDir(QStringLiteral("D:/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (QStringLiteral("D:/") + entry != keeper)
            doomed << QStringLiteral("D:/") + entry;
    }
    for (const char *path : TestPaths)
        doomed << QString::fromUtf8(path);
    doomed << Product::startMenuFolder().text() << Product::desktopShortcut().text()
           << systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\Corvane")
           << systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\TavioInstall.log");
    const QString fonts = systemEnvironmentValue(QStringLiteral("WINDIR")) + QStringLiteral("\\Fonts\\");
    for (const QString &font : QDir(fonts).entryList({ QStringLiteral("Corvane*") }, QDir::Files))
        doomed << fonts + font;
    // A program a test started may still hold its file for a moment.
    QDeadlineTimer deadline(10000);
    // The ten seconds cover the whole list, not each path. The deadline is asked last, so even
    // after it has passed each remaining path gets one attempt.
    for (const QString &path : qAsConst(doomed)) {
        while (exists(path) && !removeEntry(path) && !deadline.hasExpired())
            QThread::msleep(50);
    }
    // Tests put files where the shell's folders belong.
    const QString shellFolders[] = { Platform::commonProgramsFolder().text(), Platform::desktopFolder().text() };
    for (const QString &folder : shellFolders) {
        if (!QFileInfo(folder).isDir()) {
            // mkpath() fails where a file has the folder's name, so that file goes first.
            removeEntry(folder);
            QDir().mkpath(folder);
        }
    }
    if (!QFile::exists(keeper))
        writeFile(keeper, "the tests' drive");

    RegistryKey(Product::UninstallKey).clear();
    RegistryKey(QStringLiteral("HKEY_CLASSES_ROOT\\") + Product::Name).clear();
    QSettings fontsKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"),
                       QSettings::NativeFormat);
    for (const char *name : TestFontNames)
        fontsKey.remove(QString::fromUtf8(name) + QStringLiteral(" (TrueType)"));
}

} // namespace

FreshComputer::FreshComputer()
    : m_previousRoot(qgetenv("TAVIO_SYSTEM_ROOT"))
{
    if (!Platform::isEmulated()) {
        clearRealComputer();
        return;
    }
    // From here on paths resolve inside the new folder. The old value was saved in the initializer
    // list, before this line replaces it.
    qputenv("TAVIO_SYSTEM_ROOT", m_folder.path().toUtf8());
    Platform::systemRoot(); // lays out the new computer's standard folders
}

FreshComputer::~FreshComputer()
{
    // A test that made the next computer before letting go of this one
    // keeps the next.
    if (qgetenv("TAVIO_SYSTEM_ROOT") != m_folder.path().toUtf8())
        return;
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again and not set to nothing.
    if (m_previousRoot.isNull())
        qunsetenv("TAVIO_SYSTEM_ROOT");
    else
        qputenv("TAVIO_SYSTEM_ROOT", m_previousRoot);
}

std::unique_ptr<FreshComputer> newSystemRoot()
{
    // Assigned to a pointer that still holds a computer, the new one is made before the old one is
    // destroyed; the check at the top of the destructor exists for that order.
    return std::make_unique<FreshComputer>();
}

QByteArray standInProgram(const QString &entry)
{
    QuaZip zip(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return {};
    // Reads the entry that setCurrentFile() chose above. An entry that is missing gives the same
    // empty result as one without content.
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool putSystemProgram(const QString &name, const QByteArray &script)
{
    // On a real computer this would write into Windows' own System32 folder.
    if (!Platform::isEmulated())
        return false;
    QFile program(host(QStringLiteral("C:\\Windows\\System32\\") + name + QStringLiteral(".exe")));
    if (!QDir().mkpath(QFileInfo(program).path()) || !program.open(QIODevice::WriteOnly)
        || program.write(script) != script.size())
        return false;
    // Closing flushes the script, and Linux will not run a file that is still open for writing.
    program.close();
    return program.setPermissions(program.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                  | QFileDevice::ExeOther);
}

QStringList standInRuns(const QString &logFile)
{
    QFile log(logFile);
    // No log reads as no runs, so a test that expects none passes without the file.
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ranRuntimeInstallerCopy(const QString &record, QString *runtimeInstaller)
{
    const QString arguments = QStringLiteral(" /q /norestart");
    // Cuts the arguments off the end: "/tmp/x/vc_redist.x86.exe /q /norestart" leaves
    // "/tmp/x/vc_redist.x86.exe". Whether the record really ends with them is checked only below,
    // so *runtimeInstaller is filled in even when the result is false.
    const QFileInfo program(QDir::fromNativeSeparators(record.left(record.size() - arguments.size())));
    if (runtimeInstaller)
        *runtimeInstaller = program.absoluteFilePath();
    // A program that lies on drive D: is not accepted as the copy.
    return record.endsWith(arguments) && program.fileName() == QLatin1String("vc_redist.x86.exe")
        && !program.absoluteFilePath().startsWith(QDir::fromNativeSeparators(host(QStringLiteral("D:\\"))), Qt::CaseInsensitive);
}

QString host(const QString &windowsPath)
{
    return WindowsPath(windowsPath).local();
}

bool exists(const QString &windowsPath)
{
    // cleanPath() drops a trailing separator, without which fileName() below would be empty.
    const QFileInfo info(QDir::cleanPath(host(windowsPath)));
    // exists() follows a link, so one whose target is gone is found only by isSymbolicLink().
    if (info.exists() || info.isSymbolicLink())
        return true;
    // On Windows QFileInfo takes every file named "*.lnk" for a shell link
    // and asks about its target; the folder's listing shows the file itself.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::CaseSensitive;
    return !QDir(info.absolutePath()).entryList({ info.fileName() }, all).isEmpty();
}

void writeFile(const QString &windowsPath, const QByteArray &content)
{
    const QString path = host(windowsPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeReadOnlyFile(const QString &windowsPath, const QByteArray &content)
{
    // Content first: once the write permission is gone, opening the file for writing can fail.
    writeFile(windowsPath, content);
    QFile::setPermissions(host(windowsPath), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QByteArray readFile(const QString &windowsPath)
{
    QFile file(host(windowsPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeLink(const QString &target, const QString &linkPath)
{
    const QString path = QDir::cleanPath(host(linkPath));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::link() does not overwrite, so a link path that is already taken ends the program.
    if (!QFile::link(host(target), path))
        qFatal("cannot link %s", qPrintable(path));
}

QMap<QString, QString> snapshot(const QString &windowsPath)
{
    const QString root = QDir::cleanPath(host(windowsPath));
    QMap<QString, QString> entries;
    // Links to folders are listed but not entered. A missing folder gives an empty map, as an
    // empty one does.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The link test comes first because isDir() is also true for a link to a folder.
        const QString kind = info.isSymbolicLink() ? QStringLiteral("link to ") + info.symLinkTarget()
                             : info.isDir()   ? QStringLiteral("folder")
                                              : QStringLiteral("file of %1 bytes").arg(info.size());
        // The mode's hex digits stand for owner, user, group and other, so the current user's own
        // 0644 file shows 6644. Content is not recorded: a change that keeps size and mode does
        // not show.
        entries.insert(QDir(root).relativeFilePath(info.filePath()),
                       kind + QStringLiteral(", mode %1").arg(int(info.permissions()), 0, 16));
    }
    return entries;
}

} // namespace TestTree
