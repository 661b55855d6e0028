/*
 * Exercises Platform::createShortcut by writing links into a fresh system root and comparing the
 * target and working folder that readShortcut reports with the expected Windows paths. Tests name
 * files by Windows path and reach them on disk through WindowsPath::local(). The init and cleanup
 * slots run around each test and each data row, so no row relies on files from an earlier one.
 */
#include "ShortcutReader.h"
#include "TestMain.h"
#include "TestTree.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// Shell links, read back by lnkinfo (liblnk-utils), a reader written apart
// from this program, the way Windows' shell would read them.
class TestShortcut : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readBack_data();
    void readBack();
    void overwritesExistingFile();
    void neverThroughALink();
    void failure_data();
    void failure();

private:
    // The link as lnkinfo reads it; fails the test when it cannot.
    ShortcutInfo read(const QString &linkPath);

    // Held from init to cleanup; every path the tests use is resolved while it is alive.
    std::unique_ptr<TestTree::FreshComputer> m_root;
};

void TestShortcut::init()
{
    m_root = TestTree::newSystemRoot();
    QVERIFY(m_root->isValid());
}

void TestShortcut::cleanup()
{
    // Dropped here because the assignment in init would build the next root before destroying this
    // one.
    m_root.reset();
}

ShortcutInfo TestShortcut::read(const QString &linkPath)
{
    const ShortcutInfo info = readShortcut(linkPath);
    // QFAIL holds a bare return, which a function returning a value cannot use. qFail only records
    // the failure, so the caller still carries on with the returned info.
    if (!info.error.isEmpty())
        QTest::qFail(qPrintable(info.error), __FILE__, __LINE__);
    return info;
}

void TestShortcut::readBack_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expectedTarget");
    QTest::addColumn<QString>("expectedFolder");

    // Both kinds of separator must come out as backslashes, and the working folder is the target
    // up to its last separator.
    QTest::newRow("mixed separators")
        << "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Corvane精简版.lnk"
        << "D:/Apps/CorvaneLite\\bin\\32bit\\CorvaneLite32.exe"
        << "D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe" << "D:\\Apps\\CorvaneLite\\bin\\32bit";
    QTest::newRow("spaces and Chinese")
        << "C:\\Users\\Public\\Corvane精简版卸载程序.lnk"
        << "C:\\Program Files (x86)\\软件 目录\\Corvane 精简版\\CorvaneLiteUninstall.exe"
        << "C:\\Program Files (x86)\\软件 目录\\Corvane 精简版\\CorvaneLiteUninstall.exe"
        << "C:\\Program Files (x86)\\软件 目录\\Corvane 精简版";
    // The "/\" in the middle must collapse into a single backslash.
    QTest::newRow("trailing slash typed into the folder")
        << "d:/link.lnk" << "D:/Apps/CorvaneLite/\\bin\\32bit\\CorvaneLite32.exe"
        << "D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe" << "D:\\Apps\\CorvaneLite\\bin\\32bit";
    // Here the folder keeps its trailing backslash: "c:\setup.exe" gives "c:\", as "c:" alone
    // would mean the drive's current folder. The drive letter stays lower case.
    QTest::newRow("top of a drive") << "C:\\top.lnk" << "c:\\setup.exe" << "c:\\setup.exe" << "c:\\";
}

void TestShortcut::readBack()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, expectedTarget);
    QFETCH(QString, expectedFolder);

    // createShortcut does not make the link's folder, as the "folder missing" row of failure()
    // shows, so it has to exist first.
    QVERIFY(QDir().mkpath(QFileInfo(WindowsPath(link).local()).path()));
    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(target)));

    const ShortcutInfo info = read(link);
    QCOMPARE(info.target, expectedTarget);
    QCOMPARE(info.workingFolder, expectedFolder);
}

void TestShortcut::overwritesExistingFile()
{
    const QString link = QStringLiteral("C:\\Users\\Corvane精简版.lnk");
    QFile existing(WindowsPath(link).local());
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(QByteArray(4096, 'x')); // longer than a link, so leftovers would show
    existing.close();

    // The first call replaces plain filler, the second a real link; only the second target may
    // remain.
    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(QStringLiteral("D:\\Old\\old.exe"))));
    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(QStringLiteral("E:\\New\\new.exe"))));

    const ShortcutInfo info = read(link);
    QCOMPARE(info.target, QStringLiteral("E:\\New\\new.exe"));
    QCOMPARE(info.workingFolder, QStringLiteral("E:\\New"));
    QVERIFY(QFileInfo(WindowsPath(link).local()).size() < 4096);
}

// The desktop is the user's, and the installer writes there as an
// administrator: a link standing at the shortcut's name is replaced, never
// written through, whatever file of the system it leads to.
void TestShortcut::neverThroughALink()
{
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows");
    const QString victim = QStringLiteral("C:\\Windows\\System32\\victim.dat");
    TestTree::writeFile(victim, "the system's");
    const QString link = QStringLiteral("C:\\Users\\User\\Desktop\\Corvane精简版.lnk");
    TestTree::makeLink(victim, link);

    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(QStringLiteral("D:\\Apps\\x.exe"))));

    QCOMPARE(TestTree::readFile(victim), QByteArray("the system's"));
    // Reading the link back would also succeed through a symbolic link, so this check shows that
    // the name itself now holds a regular file.
    QVERIFY(!QFileInfo(WindowsPath(link).local()).isSymLink());
    QCOMPARE(read(link).target, QStringLiteral("D:\\Apps\\x.exe"));
}

void TestShortcut::failure_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("folder missing") << "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\CorvaneLite\\x.lnk";
    QTest::newRow("folder is a file") << "C:\\Windows\\Fonts\\font.ttf\\x.lnk";
    // A folder that not even an administrator (root) may write to.
    QTest::newRow("folder not writable") << "/proc/Corvane.lnk";
}

void TestShortcut::failure()
{
    QFETCH(QString, link);

    // Gives the "folder is a file" row its obstacle; the other rows do not need it. The open
    // relies on the new root already having the Fonts folder.
    QFile font(WindowsPath(QStringLiteral("C:\\Windows\\Fonts\\font.ttf")).local());
    QVERIFY(font.open(QIODevice::WriteOnly));
    font.close();

    QVERIFY(!Platform::createShortcut(WindowsPath(link), WindowsPath(QStringLiteral("D:\\Apps\\x.exe"))));
    // A failed call must not leave a partial link behind either.
    QVERIFY(!QFile::exists(WindowsPath(link).local()));
}

TAVIO_TEST_GUILESS_MAIN(TestShortcut)
#include "tst_shortcut.moc"
