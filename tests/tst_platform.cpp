/*
 * Checks the emulated Windows computer by giving the platform layer Windows paths, environment
 * variables, a registry value and program names, and comparing the results with folders and files
 * on this machine. init() sets up a new system root before each test row and cleanup() drops it,
 * so nothing a row writes there is meant to reach the next. Tests that change the process
 * environment save it first, collect their results, restore it, and only then compare, because a
 * failed comparison returns at once. Programs are stood in for by shell scripts that write down
 * their working folder and arguments.
 */
#include "TestMain.h"
#include "TestTree.h"

#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The emulated Windows computer: where it lives, how Windows paths map into
// it, the environment that points into it, and programs started inside it.
namespace {

// The profile folder's name as the tests expect it, "User" when USER is unset or empty.
QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("User") : user;
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void systemRootLocation_data();
    void systemRootLocation();
    void localPath_data();
    void localPath();
    void fromLocal_data();
    void fromLocal();
    void environmentPointsIntoTheRoot();
    void environmentAlreadySetIsKept();
    void shellFolders_data();
    void shellFolders();
    void programsStartInsideTheRoot();
    void bareNamesNeverComeFromPath_data();
    void bareNamesNeverComeFromPath();

private:
    // Owned for one test row: init() fills it and cleanup() destroys it, also after a failed
    // check.
    std::unique_ptr<TestTree::FreshComputer> m_root;
};

void TestPlatform::init()
{
    m_root = TestTree::newSystemRoot();
    QVERIFY(m_root->isValid());
}

void TestPlatform::cleanup()
{
    m_root.reset();
}

// The rows give the order of precedence: TAVIO_SYSTEM_ROOT, then XDG_DATA_HOME, then .local/share
// under HOME. The first row sets two of them, and the named root has to win.
void TestPlatform::systemRootLocation_data()
{
    QTest::addColumn<QString>("systemRoot"); // TAVIO_SYSTEM_ROOT
    QTest::addColumn<QString>("dataHome");   // XDG_DATA_HOME
    QTest::addColumn<QString>("expected");   // relative to the test folder

    QTest::newRow("named") << "named root" << "data" << "named root";
    QTest::newRow("data home") << "" << "data" << "data/TavioInstall/system";
    QTest::newRow("home") << "" << "" << "home/.local/share/TavioInstall/system";
}

void TestPlatform::systemRootLocation()
{
    QFETCH(QString, systemRoot);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", dir.filePath("home").toUtf8());
    // An empty column sets the variable to an empty value, which has to count as not set.
    qputenv("XDG_DATA_HOME", dataHome.isEmpty() ? QByteArray() : dir.filePath(dataHome).toUtf8());
    qputenv("TAVIO_SYSTEM_ROOT", systemRoot.isEmpty() ? QByteArray() : dir.filePath(systemRoot).toUtf8());
    const QString root = Platform::systemRoot();
    // Restored before the first check, since a failing check would leave the test with HOME still
    // pointing into the temporary folder.
    qputenv("HOME", savedHome);
    qputenv("XDG_DATA_HOME", savedDataHome);

    QCOMPARE(root, dir.filePath(expected));
    const QString user = userName();
    const QStringList folders = {
        QStringLiteral("c/Windows/Fonts"),
        QStringLiteral("c/ProgramData/Microsoft/Windows/Start Menu/Programs"),
        QStringLiteral("c/Program Files (x86)/Common Files"),
        QStringLiteral("c/Users/%1/Desktop").arg(user),
        QStringLiteral("c/Users/%1/AppData/Roaming").arg(user),
        QStringLiteral("c/Users/%1/AppData/Local").arg(user),
    };
    // The temporary folder began empty, so these exist only if systemRoot() created them.
    for (const QString &folder : folders)
        QVERIFY2(QFileInfo(root + QLatin1Char('/') + folder).isDir(), qPrintable(folder));
}

void TestPlatform::localPath_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected"); // "<root>" stands for the system root

    QTest::newRow("drive C") << "C:\\Windows\\Fonts" << "<root>/c/Windows/Fonts";
    QTest::newRow("drive d lower case") << "d:\\Apps" << "<root>/d/Apps";
    // Without a separator the result has none either; the next row keeps its trailing slash.
    QTest::newRow("bare drive") << "C:" << "<root>/c";
    QTest::newRow("drive top") << "D:\\" << "<root>/d/";
    QTest::newRow("mixed, trailing slash")
        << "C:\\Program Files (x86)\\CorvaneLite/bin/32bit/" << "<root>/c/Program Files (x86)/CorvaneLite/bin/32bit/";
    QTest::newRow("mixed program")
        << "D:/Apps/CorvaneLite\\bin\\32bit\\CorvaneLite32.exe" << "<root>/d/Apps/CorvaneLite/bin/32bit/CorvaneLite32.exe";
    QTest::newRow("Chinese") << "D:\\软件\\Corvane精简版.lnk" << "<root>/d/软件/Corvane精简版.lnk";
    QTest::newRow("doubled separator") << "D:/Apps/\\bin" << "<root>/d/Apps/bin";
    QTest::newRow("dot dot inside") << "C:\\Apps\\..\\Windows" << "<root>/c/Windows";
    // ".." stops at the top of the drive. The "d" that remains is a folder on C:, not drive D:.
    QTest::newRow("dot dot stays on the drive") << "C:\\..\\..\\d\\x" << "<root>/c/d/x";
    QTest::newRow("long-path prefix") << "\\\\?\\C:\\Apps" << "<root>/c/Apps";
    // Without a separator after the colon the path depends on the drive's current folder, so it is
    // not mapped.
    QTest::newRow("drive-relative stays") << "C:Apps" << "C:Apps";
    // A drive letter counts only at the very start; the separators are converted all the same.
    QTest::newRow("letter and colon in a name") << "notes:C:\\x" << "notes:C:/x";
    QTest::newRow("absolute host") << "/tmp/a\\b" << "/tmp/a/b";
    QTest::newRow("rooted without drive") << "\\Users\\x" << "/Users/x";
    QTest::newRow("relative") << "CorvaneLite\\bin" << "CorvaneLite/bin";
    QTest::newRow("bare program name") << "regsvr32" << "regsvr32";
    // Server and share names become lower case, so different spellings lead to one folder; the
    // rest of the path keeps its case.
    QTest::newRow("share") << "\\\\Server\\Share\\App" << "<root>/unc/server/share/App";
    QTest::newRow("share, forward slashes") << "//server/share/App/" << "<root>/unc/server/share/App/";
    QTest::newRow("share alone") << "\\\\server" << "<root>/unc/server";
    // ".." may climb past the share and the server but not out of the unc folder.
    QTest::newRow("share, dot dot stays inside") << "\\\\server\\..\\..\\..\\etc" << "<root>/unc/etc";
    QTest::newRow("share, long-path form") << "\\\\?\\UNC\\server\\share\\App" << "<root>/unc/server/share/App";
    QTest::newRow("device namespace") << "\\\\.\\pipe\\x" << "<root>/unc/pipe/x";
    QTest::newRow("empty") << "" << "";
}

void TestPlatform::localPath()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);

    // Filled in here because the data function runs before init() has made this row's computer.
    expected.replace(QLatin1String("<root>"), Platform::systemRoot());
    QCOMPARE(WindowsPath(windowsPath).local(), expected);
}

void TestPlatform::fromLocal_data()
{
    QTest::addColumn<QString>("localPath"); // "<root>" stands for the system root
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder on D:") << "<root>/d/Apps" << "D:/Apps";
    QTest::newRow("spaces") << "<root>/c/Program Files (x86)/CorvaneLite" << "C:/Program Files (x86)/CorvaneLite";
    QTest::newRow("Chinese") << "<root>/d/软件" << "D:/软件";
    QTest::newRow("trailing slash") << "<root>/d/Apps/" << "D:/Apps/";
    // The drive gets a slash, because "D:" alone would not name its top folder.
    QTest::newRow("drive alone") << "<root>/d" << "D:/";
    QTest::newRow("drive top") << "<root>/d/" << "D:/";
    QTest::newRow("the root itself") << "<root>" << "<root>";
    QTest::newRow("registry file") << "<root>/registry.ini" << "<root>/registry.ini";
    // Only a folder with a one-letter name is a drive, and by the next row only a lower-case one.
    QTest::newRow("longer folder name") << "<root>/dx/Apps" << "<root>/dx/Apps";
    QTest::newRow("upper-case folder") << "<root>/D/Apps" << "<root>/D/Apps";
    // The root has to match as a whole folder name; sharing its first characters is not enough.
    QTest::newRow("beside the root") << "<root>x/d/Apps" << "<root>x/d/Apps";
    QTest::newRow("elsewhere") << "/home/someone/Apps" << "/home/someone/Apps";
    // Shares come back with backslashes, drive paths with forward slashes.
    QTest::newRow("share") << "<root>/unc/server/share/App" << "\\\\server\\share\\App";
    QTest::newRow("empty: a cancelled dialog") << "" << "";
}

// What the user picks on this machine comes back in the form that local()
// maps to the same folder.
void TestPlatform::fromLocal()
{
    QFETCH(QString, localPath);
    QFETCH(QString, expected);

    const QString root = Platform::systemRoot();
    localPath.replace(QLatin1String("<root>"), root);
    expected.replace(QLatin1String("<root>"), root);
    const QString windows = WindowsPath::fromLocal(localPath).text();
    QCOMPARE(windows, expected);
    // The way back has to reach the same folder. Cleaning evens out a trailing slash: "<root>/d"
    // becomes "D:/", which maps to "<root>/d/".
    QCOMPARE(QDir::cleanPath(WindowsPath(windows).local()), QDir::cleanPath(localPath));
}

void TestPlatform::environmentPointsIntoTheRoot()
{
    const char *names[] = { "APPDATA", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH", "USERPROFILE", "ProgramData" };
    QHash<QByteArray, QByteArray> saved;
    for (const char *name : names) {
        saved.insert(name, qgetenv(name));
        // Unset so that prepareEnvironment() has to supply every one; values that already exist
        // would be kept.
        qunsetenv(name);
    }

    Platform::prepareEnvironment();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString user = userName();
    const QString appData = env.value(QStringLiteral("APPDATA"));
    const QString common = env.value(QStringLiteral("CommonProgramFiles"));
    // The two halves only make a path together: "C:" and "\Users\name".
    const QString home = env.value(QStringLiteral("HOMEDRIVE")) + env.value(QStringLiteral("HOMEPATH"));
    const QString profile = env.value(QStringLiteral("USERPROFILE"));
    const QString programData = env.value(QStringLiteral("ProgramData"));
    // The shell's folders, from their defaults: no "User Shell Folders" yet.
    const WindowsPath desktop = Platform::desktopFolder();
    const WindowsPath programs = Platform::commonProgramsFolder();
    // Everything to be checked has been read by now, the two shell folders included, so restoring
    // cannot alter the results.
    for (const char *name : names)
        qputenv(name, saved.value(name));

    QCOMPARE(appData, QStringLiteral("C:\\Users\\%1\\AppData\\Roaming").arg(user));
    QCOMPARE(common, QStringLiteral("C:\\Program Files (x86)\\Common Files"));
    QCOMPARE(home, QStringLiteral("C:\\Users\\%1").arg(user));
    QCOMPARE(profile, home);
    QCOMPARE(programData, QStringLiteral("C:\\ProgramData"));
    QCOMPARE(desktop.text(), QStringLiteral("C:\\Users\\%1\\Desktop").arg(user));
    QCOMPARE(programs.text(), QStringLiteral("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"));

    // The installer builds its paths from these; they must lead to real folders.
    QVERIFY(QFileInfo(WindowsPath(appData).local()).isDir());
    QVERIFY(QFileInfo(WindowsPath(common).local()).isDir());
    QVERIFY(QFileInfo(desktop.local()).isDir());
    QVERIFY(QFileInfo(programs.local()).isDir());
}

void TestPlatform::environmentAlreadySetIsKept()
{
    const QByteArray saved = qgetenv("APPDATA");
    // Deliberately not a Windows path: the value has to survive exactly as it was, without
    // conversion.
    qputenv("APPDATA", "/somewhere/else");
    Platform::prepareEnvironment();
    const QString appData = qEnvironmentVariable("APPDATA");
    qputenv("APPDATA", saved);

    QCOMPARE(appData, QStringLiteral("/somewhere/else"));
}

void TestPlatform::shellFolders_data()
{
    QTest::addColumn<QString>("value"); // the desktop's "User Shell Folders" value; null: none
    QTest::addColumn<QString>("desktop");

    // A null string means that no registry value is written at all, which is different from
    // writing an empty one.
    QTest::newRow("no value: the profile's") << QString() << QStringLiteral("C:\\Users\\tester\\Desktop");
    QTest::newRow("variable, any case") << QStringLiteral("%UserProfile%\\OneDrive\\Desktop")
                                        << QStringLiteral("C:\\Users\\tester\\OneDrive\\Desktop");
    QTest::newRow("two variables") << QStringLiteral("%HOMEDRIVE%%HOMEPATH%\\Desktop")
                                   << QStringLiteral("C:\\Users\\tester\\Desktop");
    QTest::newRow("plain path") << QStringLiteral("D:\\桌面") << QStringLiteral("D:\\桌面");
    // An unknown variable inside a path stays as written, percent signs included, and the path is
    // still used.
    QTest::newRow("share") << QStringLiteral("\\\\server\\profiles\\%USERNAME_NOT_SET%\\Desktop")
                           << QStringLiteral("\\\\server\\profiles\\%USERNAME_NOT_SET%\\Desktop");
    // Kept as written, the variable would leave a path relative to the
    // working folder.
    QTest::newRow("leading variable not set") << QStringLiteral("%TAVIO_NOT_SET%\\Desktop") << QString();
}

// The user's desktop as Windows finds it: the value in "User Shell Folders",
// its environment variables expanded from the process's environment.
void TestPlatform::shellFolders()
{
    QFETCH(QString, value);
    QFETCH(QString, desktop);
    const QByteArray names[] = { "USERPROFILE", "HOMEDRIVE", "HOMEPATH" };
    QHash<QByteArray, QByteArray> saved;
    for (const QByteArray &name : names)
        saved.insert(name, qgetenv(name));
    // A fixed profile, so the expected paths do not depend on who runs the test.
    qputenv("USERPROFILE", "C:\\Users\\tester");
    qputenv("HOMEDRIVE", "C:");
    qputenv("HOMEPATH", "\\Users\\tester");
    if (!value.isNull())
        RegistryKey(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"))
            .setValue(QStringLiteral("Desktop"), value);

    // Looked up while the test's variables are still set, since the registry value is expanded
    // from them.
    const WindowsPath found = Platform::desktopFolder();
    for (const QByteArray &name : names)
        qputenv(name, saved.value(name));
    QCOMPARE(found.text(), desktop);
}

namespace {

// printf repeats its format for each argument, so the folder and every argument end in "|": run in
// /tmp with /s it writes "/tmp|/s|". The record lies beside the script as "<script>.args", and a
// new run replaces it.
const QByteArray RecordingScript = "#!/bin/sh\nprintf '%s|' \"$(pwd)\" \"$@\" > \"$0.args\"\n";

// Creates the parent folders as needed and makes the script executable for its owner. The file
// closes on return, so the script is complete before anyone starts it.
bool writeScript(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(RecordingScript) > 0
           && file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Empty when there is no record, which the tests take to mean that the program never ran.
QString recorded(const QString &program)
{
    QFile args(program + QStringLiteral(".args"));
    return args.open(QIODevice::ReadOnly) ? QString::fromUtf8(args.readAll()) : QString();
}

} // namespace

// A program given by its bare name is one of the emulated computer's own,
// from its System32 folder; one given by a Windows path runs from inside the
// system root, in a working folder given the same way.
void TestPlatform::programsStartInsideTheRoot()
{
    // Installed with its extension but started below as plain "regsvr32", so the name has to be
    // completed on the way.
    const QString standIn = WindowsPath(QStringLiteral("C:\\Windows\\System32\\regsvr32.exe")).local();
    QVERIFY(writeScript(standIn));
    const QString tool = WindowsPath(QStringLiteral("D:\\Tools 工具\\run me.exe")).local();
    QVERIFY(writeScript(tool));

    const WindowsPath workingFolder(QStringLiteral("C:\\Windows\\Fonts"));
    QProcess bare;
    // Only the program and the working folder are mapped to this machine; the arguments have to
    // arrive as the Windows paths they were.
    Platform::setUpProgram(bare, WindowsPath(QStringLiteral("regsvr32")),
                           { QStringLiteral("D:\\x y\\cam.dll"), QStringLiteral("/u") }, workingFolder);
    bare.start();
    QProcess windowsPath;
    // The quotes belong to the argument and must reach the program untouched, neither removed nor
    // doubled.
    Platform::setUpProgram(windowsPath, WindowsPath(QStringLiteral("D:\\Tools 工具\\run me.exe")),
                           { QStringLiteral("\"%1\"") }, workingFolder);
    windowsPath.start();
    // Both programs have to finish before their records are read.
    QVERIFY(bare.waitForFinished(10000) && windowsPath.waitForFinished(10000));

    const QString fonts = workingFolder.local();
    QCOMPARE(recorded(standIn), fonts + QStringLiteral("|D:\\x y\\cam.dll|/u|"));
    QCOMPARE(recorded(tool), fonts + QStringLiteral("|\"%1\"|"));
}

void TestPlatform::bareNamesNeverComeFromPath_data()
{
    QTest::addColumn<QString>("name");          // as the installer names the program
    QTest::addColumn<QString>("inSystem32");    // the file there; empty for none
    QTest::addColumn<QString>("runs");          // the one that runs; empty for none

    QTest::newRow("name alone") << "regsvr32" << "regsvr32.exe" << "regsvr32.exe";
    QTest::newRow("name with its extension") << "regsvr32.exe" << "regsvr32.exe" << "regsvr32.exe";
    // With no .exe of that name, a batch file in System32 is found too.
    QTest::newRow("a batch file") << "setup" << "setup.bat" << "setup.bat";
    QTest::newRow("only on PATH") << "regsvr32" << "" << "";
    // A file in System32 without an extension does not count as a program, so nothing starts.
    QTest::newRow("without extension in System32") << "regsvr32" << "regsvr32" << "";
}

// This machine's PATH may lead to Wine's regsvr32 or anything else, which
// would run as whoever runs the installer, outside the system root: a stand-in
// there never runs.
void TestPlatform::bareNamesNeverComeFromPath()
{
    QFETCH(QString, name);
    QFETCH(QString, inSystem32);
    QFETCH(QString, runs);

    const QString system32 = WindowsPath(QStringLiteral("C:\\Windows\\System32")).local();
    // Written for every row under the exact name asked for, so that an ordinary PATH search would
    // find it.
    const QString onPath = m_root->filePath(QStringLiteral("bin/") + name);
    QVERIFY(writeScript(onPath));
    if (!inSystem32.isEmpty())
        QVERIFY(writeScript(system32 + QLatin1Char('/') + inSystem32));
    const QByteArray savedPath = qgetenv("PATH");
    // Placed first, ahead of anything of that name already installed on this machine.
    qputenv("PATH", QFile::encodeName(QFileInfo(onPath).path()) + ':' + savedPath);

    QProcess process;
    Platform::setUpProgram(process, WindowsPath(name), { QStringLiteral("/s") });
    process.start();
    // False when no program was found, which is the expected outcome for rows with an empty
    // "runs".
    const bool started = process.waitForStarted(10000);
    process.waitForFinished(10000);
    // PATH is needed until the process has ended, and is put back before the checks can return.
    qputenv("PATH", savedPath);

    QCOMPARE(started, !runs.isEmpty());
    // Checked in every row, also when the System32 program runs, so a second start from PATH would
    // show.
    QCOMPARE(recorded(onPath), QString());
    // Only the end is compared, because this test sets no working folder and the record begins
    // with one.
    if (!runs.isEmpty())
        QVERIFY(recorded(system32 + QLatin1Char('/') + runs).endsWith(QStringLiteral("|/s|")));
}

TAVIO_TEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
