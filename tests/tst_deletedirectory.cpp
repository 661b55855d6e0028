/*
 * Checks what removing a folder tree takes away, what it leaves, what it returns and what it logs.
 * Before each test init() asks for a new system root and points APPDATA at a known folder, where
 * the log is then looked for. The tests build a small tree there, call DeleteDirectory and compare
 * the result through exists(), readFile() or a snapshot taken before the call. The last pair asks
 * SafeRemove::isRoot directly and removes nothing.
 */
#include "TestMain.h"
#include "TestTree.h"

#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestTree;

namespace {
const QString AppData = QStringLiteral("C:\\Users\\tester\\AppData\\Roaming");
}

class TestDeleteDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingFolder();
    void emptyPath();
    void removesTreeButNotItsParent();
    void logsEachRemovedFile();
    void hiddenEntryKeepsItsFolders();
    void existingMarkerSurvives();
    void linksInsideAreRemovedNotFollowed();
    void folderThatIsALink_data();
    void folderThatIsALink();
    void rootIsRefused_data();
    void rootIsRefused();
    void recognisesRoots_data();
    void recognisesRoots();

private:
    QByteArray log() const { return readFile(AppData + QStringLiteral("\\TavioInstall.log")); }

    std::unique_ptr<FreshComputer> m_system;
};

// Qt Test calls this before each test function and again before each data row, so rows such as
// those of rootIsRefused don't build on each other's files.
void TestDeleteDirectory::init()
{
    m_system = newSystemRoot();
    qputenv("APPDATA", AppData.toUtf8());
    // The log's folder exists from the start, so a missing log means that nothing was logged, not
    // that there was no place for it.
    QDir().mkpath(host(AppData));
}

// A folder that is already gone counts as success, and even with logging on no log file is created
// for it.
void TestDeleteDirectory::missingFolder()
{
    QVERIFY(DeleteDirectory(WindowsPath(QStringLiteral("C:\\Work\\absent")), true));
    QVERIFY(!exists(AppData + QStringLiteral("\\TavioInstall.log")));
}

// Unlike a missing folder, an empty path is a failure. The root check can't be what refuses it:
// recognisesRoots expects isRoot to be false for an empty path.
void TestDeleteDirectory::emptyPath()
{
    QVERIFY(!DeleteDirectory(WindowsPath()));
}

void TestDeleteDirectory::removesTreeButNotItsParent()
{
    // The folder is its parent's only entry: rmpath alone would take the
    // parent too.
    const QString folder = QStringLiteral("C:\\Work\\CorvaneLite32");
    writeFile(folder + QStringLiteral("\\a.txt"));
    // Windows refuses to delete a file while its read-only attribute is set, so a plain delete
    // isn't enough here.
    writeReadOnlyFile(folder + QStringLiteral("\\Local Storage\\leveldb\\000003.log"));
    writeFile(folder + QStringLiteral("\\缓存\\数据.bin"));
    // Folders without any file must go as well, which a removal driven by files alone would miss.
    QDir().mkpath(host(folder + QStringLiteral("\\empty\\deeper")));

    QVERIFY(DeleteDirectory(WindowsPath(folder)));

    QVERIFY(!exists(folder));
    QVERIFY(exists(QStringLiteral("C:\\Work")));
    QVERIFY(snapshot(QStringLiteral("C:\\Work")).isEmpty()); // no "_tmp" marker left
}

void TestDeleteDirectory::logsEachRemovedFile()
{
    const QString folder = QStringLiteral("C:/Work/cache");
    writeFile(folder + QStringLiteral("/b.txt"));
    writeFile(folder + QStringLiteral("/sub/数据.bin"));

    QVERIFY(DeleteDirectory(WindowsPath(folder), true));

    // The log is a text file: CRLF on Windows.
    const QList<QByteArray> lines = log().replace("\r\n", "\n").split('\n');
    // Two files give two lines, and the last line break adds an empty third piece. The folder
    // "sub" has no line of its own.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(" DeleteDirectory():"));
    QVERIFY(lines[0].endsWith("  b.txt , ret = 1"));
    // The entry holds the bare file name without "sub", written as UTF-8.
    QVERIFY(lines[1].endsWith(QStringLiteral("  数据.bin , ret = 1").toUtf8()));

    // Without logging nothing is written.
    QFile::remove(host(AppData + QStringLiteral("\\TavioInstall.log")));
    // The first call removed the folder, so it is built again; the second call leaves out the
    // logging argument.
    writeFile(folder + QStringLiteral("/c.txt"));
    QVERIFY(DeleteDirectory(WindowsPath(folder)));
    QVERIFY(log().isEmpty());
}

// A hidden entry stays, and so do the folders above it, as they aren't empty. Everything else
// still goes: false means that something is left, not that nothing was removed.
void TestDeleteDirectory::hiddenEntryKeepsItsFolders()
{
    const QString folder = QStringLiteral("C:\\Work\\cache");
    writeFile(folder + QStringLiteral("\\sub\\.hidden"), "keep");
    writeFile(folder + QStringLiteral("\\sub\\visible.txt"));
    writeFile(folder + QStringLiteral("\\other\\visible.txt"));

    QVERIFY(!DeleteDirectory(WindowsPath(folder)));

    QCOMPARE(readFile(folder + QStringLiteral("\\sub\\.hidden")), QByteArray("keep"));
    QVERIFY(!exists(folder + QStringLiteral("\\sub\\visible.txt")));
    QVERIFY(!exists(folder + QStringLiteral("\\other")));
    // The marker beside the folder must be gone after a failed removal too.
    QVERIFY(!exists(folder + QStringLiteral("_tmp")));
}

// The marker's name is the folder's plus "_tmp", here C:\Work\cache_tmp, which may already belong
// to the user. The removal must then succeed without overwriting or deleting that file.
void TestDeleteDirectory::existingMarkerSurvives()
{
    const QString folder = QStringLiteral("C:\\Work\\cache");
    writeFile(folder + QStringLiteral("\\a.txt"));
    writeFile(folder + QStringLiteral("_tmp"), "the user's own file");

    QVERIFY(DeleteDirectory(WindowsPath(folder)));

    QVERIFY(!exists(folder));
    QCOMPARE(readFile(folder + QStringLiteral("_tmp")), QByteArray("the user's own file"));
}

void TestDeleteDirectory::linksInsideAreRemovedNotFollowed()
{
    const QString outside = QStringLiteral("C:\\Windows\\System32");
    writeFile(outside + QStringLiteral("\\drivers\\disk.sys"), "system");
    writeFile(outside + QStringLiteral("\\kernel.dll"), "system");
    // The snapshot holds kind, size and permissions, so the comparison also fails if only the
    // permissions of a link's target were changed.
    const auto outsideBefore = snapshot(QStringLiteral("C:\\Windows"));

    const QString folder = QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32");
    writeFile(folder + QStringLiteral("\\a.txt"));
    makeLink(outside, folder + QStringLiteral("\\linked folder"));
    makeLink(outside + QStringLiteral("\\kernel.dll"), folder + QStringLiteral("\\sub\\linked.dll"));
    makeLink(QStringLiteral("C:\\nowhere"), folder + QStringLiteral("\\sub\\dangling"));

    // The returned value isn't checked, nor is the fate of the dangling link; the test settles
    // only that targets stay untouched and that the other links and the file go.
    DeleteDirectory(WindowsPath(folder));

    QCOMPARE(snapshot(QStringLiteral("C:\\Windows")), outsideBefore);
    QVERIFY(!exists(folder + QStringLiteral("\\linked folder")));
    QVERIFY(!exists(folder + QStringLiteral("\\sub\\linked.dll")));
    QVERIFY(!exists(folder + QStringLiteral("\\a.txt")));
}

// On POSIX systems a path with a slash at its end leads through the link to its target, so a link
// check that keeps the separators would see an ordinary folder.
void TestDeleteDirectory::folderThatIsALink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("plain") << QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32\\");
    QTest::newRow("trailing slashes") << QStringLiteral("C:/Users/tester/AppData/Local/CorvaneLite32//");
}

void TestDeleteDirectory::folderThatIsALink()
{
    QFETCH(QString, link);
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows, and Wine makes no folder links");
    writeFile(QStringLiteral("C:\\Windows\\System32\\kernel.dll"), "system");
    const auto outsideBefore = snapshot(QStringLiteral("C:\\Windows"));
    makeLink(QStringLiteral("C:\\Windows\\System32"), link);

    // Removing the link itself is the whole job, and counts as success although the target stays.
    QVERIFY(DeleteDirectory(WindowsPath(link)));

    QVERIFY(!exists(link));
    QCOMPARE(snapshot(QStringLiteral("C:\\Windows")), outsideBefore);
}

void TestDeleteDirectory::rootIsRefused_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("C:") << QStringLiteral("C:");
    QTest::newRow("C:\\") << QStringLiteral("C:\\");
    QTest::newRow("c:/") << QStringLiteral("c:/");
    QTest::newRow("C:\\\\") << QStringLiteral("C:\\\\");
    // This one names the root only once ".." is resolved.
    QTest::newRow("C:\\Work\\..") << QStringLiteral("C:\\Work\\..");
}

void TestDeleteDirectory::rootIsRefused()
{
    QFETCH(QString, root);
    // Creates C:\Work too, so that "C:\Work\.." leads through a real folder; b.txt lies directly
    // in the root, where a wrong removal would show at once.
    writeFile(QStringLiteral("C:\\Work\\a.txt"));
    writeFile(QStringLiteral("C:\\b.txt"));
    const auto before = snapshot(QStringLiteral("C:"));

    QVERIFY(!DeleteDirectory(WindowsPath(root)));

    QCOMPARE(snapshot(QStringLiteral("C:")), before);
}

void TestDeleteDirectory::recognisesRoots_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");

    const char *roots[] = { "C:", "C:\\", "c:/", "D:/", "C:\\\\", "D://", "/", "\\", "\\\\", "C:\\.",
                            "C:\\..", "C:\\Apps\\..", "C:\\Apps\\..\\..", "C:\\...", "C:\\ ", "/..",
                            "\\\\server\\share", "\\\\server\\share\\", "//server/share/x/.." };
    for (const char *path : roots)
        QTest::newRow(path) << QString::fromLatin1(path) << true;

    // Near misses: D:\a\..\b resolves to D:\b, C:foo is relative to the drive's current folder,
    // and .hidden and ..a are real names despite their dots.
    const char *folders[] = { "", "C:\\Apps", "C:/Apps/CorvaneLite", "C:\\Apps\\", "D:\\a\\..\\b", "C:foo",
                              "CorvaneLite", ".", "..", "/tmp", "\\Apps", "\\\\server\\share\\Apps",
                              "C:\\.hidden", "C:\\..a" };
    for (const char *path : folders)
        QTest::newRow(path[0] ? path : "empty") << QString::fromLatin1(path) << false;
}

// Creates no folders first: C:\Apps\.. must be recognised though the test never made C:\Apps.
void TestDeleteDirectory::recognisesRoots()
{
    QFETCH(QString, path);
    QFETCH(bool, root);
    QCOMPARE(SafeRemove::isRoot(WindowsPath(path)), root);
}

TAVIO_TEST_GUILESS_MAIN(TestDeleteDirectory)
#include "tst_deletedirectory.moc"
