// An installation replaces the earlier one all or nothing. Ended at each of
// its steps as if killed, or failing after its staging, it leaves, once the
// installer or the uninstaller has started again, exactly one whole
// installation that is registered and removable: the earlier one when the
// commit had not begun, the new one when it had. The user's files in both
// folders stay as they were.
//
// The programs run for real: the tests' build of the installer, ended by its
// step hook (TAVIO_END_AT_STEP), and the uninstaller an installation put in
// its folder, each on a fresh emulated computer. A run is held at a step
// (TAVIO_HOLD_AT_STEP) to start other programs beside it.

#include "InstallerPrograms.h"
#include "InstallerWindow.h"
#include "NoticeAnswerer.h"
#include "ReadOnlyBind.h"
#include "ShortcutReader.h"
#include "TestMain.h"
#include "TestTree.h"

#include "app/ExitCode.h"
#include "globalinclude.h"
#include "install/StepHook.h"
#include "manifest/InstallManifest.h"
#include "notices/MsgTipFailure.h"
#include "notices/MsgTipInstalled.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace InstallerPrograms;
using namespace TestTree;

namespace {

const QString EarlierFolder = QStringLiteral("D:\\A\\CorvaneLite");
const QString OtherFolder = QStringLiteral("D:\\B\\CorvaneLite");

QProcessEnvironment endingAt(const QString &step)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVIO_END_AT_STEP"), step);
    return environment;
}

// The user's own files in an installation's folder, in its product folders
// and beside them, by full Windows path.
QMap<QString, QByteArray> userFilesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const char *name : { "notes.txt", "data\\budget.xlsx", "bin\\tool.exe", "bin\\32bit\\my-plugin.dll" })
        files.insert(folder + QLatin1Char('\\') + QLatin1String(name), QByteArray("mine: ") + name);
    return files;
}

void putFiles(const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(it.key(), it.value());
}

// The installation's tree in folder: every entry but the user's files and
// the manifest (which records the user's folders as theirs).
QMap<QString, QString> installedTree(const QString &folder, const QMap<QString, QByteArray> &userFiles)
{
    QMap<QString, QString> tree = snapshot(folder);
    tree.remove(InstallManifest::FileName);
    for (const QString &path : userFiles.keys()) {
        if (path.startsWith(folder + QLatin1Char('\\')))
            tree.remove(path.mid(folder.size() + 1).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    return tree;
}

// An earlier version of the product: its data files differ from the new one's.
void makeEarlierVersion(const QString &folder)
{
    QDirIterator files(host(folder + QStringLiteral("\\data")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::Append))
            file.write(" of the earlier version");
    }
}

// What is on drive D: but for the files given and the folders that hold them.
QStringList strayEntries(const QMap<QString, QByteArray> &userFiles)
{
    QSet<QString> expected;
    for (const QString &path : userFiles.keys()) {
        for (QString entry = path.mid(3); !entry.isEmpty(); entry = entry.left(qMax(0, entry.lastIndexOf(QLatin1Char('\\')))))
            expected.insert(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    QStringList stray;
    for (const QString &entry : snapshot(QStringLiteral("D:\\")).keys()) {
        if (!expected.contains(entry))
            stray << entry;
    }
    return stray;
}

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endedAtEveryStep_data();
    void endedAtEveryStep();
    void measuredCases_data();
    void measuredCases();
    void fileThatCannotMove_data();
    void fileThatCannotMove();
    void failedRunsKeepTheRegisteredSeal();
    void folderDeletedBeforeTheRunFinishes();
    void failureAfterStagingThroughTheWindow();
    void runUnderWayInAnotherProgram();

private:
    void installEarlierVersion();
    void verifyRegistered(const QString &folder, bool newVersion, const QMap<QString, QByteArray> &userFiles);
    void uninstallAndVerify(const QMap<QString, QByteArray> &userFiles);

    QTemporaryDir m_scratch;
    std::unique_ptr<FreshComputer> m_root;
    QMap<QString, QString> m_newTree;     // a whole installation of the new version
    QMap<QString, QString> m_earlierTree; // a whole installation of the earlier version
};

void TestTransaction::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_scratch.isValid());
    // The installers' copies of payload files go into a temporary folder of
    // the test's own, where what a run leaves of them shows.
    QVERIFY(QDir().mkpath(m_scratch.filePath(QStringLiteral("tmp"))));
    qputenv("TMPDIR", QFile::encodeName(m_scratch.filePath(QStringLiteral("tmp"))));
    Platform::prepareEnvironment();

    m_root = newSystemRoot();
    QCOMPARE(installUnattended(EarlierFolder).exitCode, int(ExitCode::Success));
    m_newTree = installedTree(EarlierFolder, {});
    makeEarlierVersion(EarlierFolder);
    m_earlierTree = installedTree(EarlierFolder, {});
    QVERIFY(m_newTree != m_earlierTree);
}

void TestTransaction::init()
{
    m_root = newSystemRoot();
}

void TestTransaction::cleanup()
{
    m_root.reset();
}

// The earlier version in EarlierFolder, registered, with the user's files in it.
void TestTransaction::installEarlierVersion()
{
    QCOMPARE(installUnattended(EarlierFolder).exitCode, int(ExitCode::Success));
    makeEarlierVersion(EarlierFolder);
    putFiles(userFilesIn(EarlierFolder));
}

// Exactly one installation, whole, of the version given, in folder, and the
// uninstall entry, the URL protocol and the shortcuts name it. The other
// folder holds nothing of an installation, and no working folder is left.
void TestTransaction::verifyRegistered(const QString &folder, bool newVersion, const QMap<QString, QByteArray> &userFiles)
{
    const QString program = folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    QCOMPARE(getOldInstallPath(), folder);
    QCOMPARE(installedTree(folder, userFiles), newVersion ? m_newTree : m_earlierTree);
    QVERIFY(exists(folder + QLatin1Char('\\') + InstallManifest::FileName));
    QCOMPARE(RegistryKey(Product::ProtocolKey + QStringLiteral("\\shell\\open\\command")).value(QString()),
             QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1")));
    QCOMPARE(readShortcut(Product::desktopShortcut().text()).target, program);
    QCOMPARE(readShortcut(Product::startMenuUninstallShortcut().text()).target,
             folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));

    QMap<QString, QByteArray> expected = userFiles;
    for (const QString &entry : snapshot(folder).keys())
        expected.insert(folder + QLatin1Char('\\') + QString(entry).replace(QLatin1Char('/'), QLatin1Char('\\')), {});
    const QStringList stray = strayEntries(expected);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(", "))));
}

// The registered uninstaller removes the installation: only the user's
// files stay, byte for byte, and nothing is registered any more.
void TestTransaction::uninstallAndVerify(const QMap<QString, QByteArray> &userFiles)
{
    const QString folder = WindowsPath::fromLocal(QFileInfo(uninstallCommand()).path()).text();
    QCOMPARE(run(uninstallCommand(), { QStringLiteral("/S") }).exitCode, int(ExitCode::Success));
    QTRY_VERIFY_WITH_TIMEOUT(uninstallerCopiesGone(folder), 60000);
    for (auto it = userFiles.begin(); it != userFiles.end(); ++it)
        QCOMPARE(readFile(it.key()), it.value());
    const QStringList stray = strayEntries(userFiles);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(", "))));
    QVERIFY(getOldInstallPath().isEmpty());
    QVERIFY(RegistryKey(Product::ProtocolKey).value(QString()).isEmpty());
    QVERIFY(!exists(Product::desktopShortcut().text()));
}

void TestTransaction::endedAtEveryStep_data()
{
    QTest::addColumn<QString>("folder");        // of the new installation
    QTest::addColumn<bool>("installerFirst");   // started again: the installer, else the uninstaller

    QTest::newRow("same folder, then the installer") << EarlierFolder << true;
    QTest::newRow("same folder, then the uninstaller") << EarlierFolder << false;
    QTest::newRow("another folder, then the installer") << OtherFolder << true;
    QTest::newRow("another folder, then the uninstaller") << OtherFolder << false;
}

// The run is ended at its first step boundary, then at its second, and so
// on, each time on a fresh computer, until it no longer ends early.
void TestTransaction::endedAtEveryStep()
{
    QFETCH(QString, folder);
    QFETCH(bool, installerFirst);

    int step = 1;
    for (;; ++step) {
        m_root.reset();
        m_root = newSystemRoot();
        installEarlierVersion();
        QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
        if (folder != EarlierFolder) {
            putFiles(userFilesIn(folder));
            userFiles.insert(userFilesIn(folder));
        }
        const Run ended = installUnattended(folder, endingAt(QString::number(step)));
        if (ended.exitCode == int(ExitCode::Success))
            break;
        QCOMPARE(ended.exitCode, StepHook::EndedCode);
        const bool commitBegun = ended.output.contains("commit recorded");
        qInfo("ended at step %d, the commit %s", step, commitBegun ? "begun" : "not begun");

        if (installerFirst) {
            QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/?") }).exitCode, 0);
            verifyRegistered(commitBegun ? folder : EarlierFolder, commitBegun, userFiles);
            if (QTest::currentTestFailed())
                return;
        }
        uninstallAndVerify(userFiles);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(step < 40);
    }
    // A third of the staging, its end, and before and after each step of the commit.
    QVERIFY2(step > 10, qPrintable(QString::number(step)));
}

void TestTransaction::measuredCases_data()
{
    QTest::addColumn<QString>("folder");       // of the new installation
    QTest::addColumn<QString>("inTheWay");     // a file of the user's below it
    QTest::addColumn<QString>("endAt");        // the step the run is ended at
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("nextRun");  // the installer's next start
    QTest::addColumn<QString>("registered");   // then
    QTest::addColumn<bool>("newVersion");

    const QStringList startOnly = { QStringLiteral("/?") };
    QTest::newRow("a file named bin in the new folder")
        << OtherFolder << QStringLiteral("bin") << QString() << int(ExitCode::FolderNotCreatable) << startOnly
        << EarlierFolder << false;
    QTest::newRow("killed while extracting into another folder, then /S")
        << OtherFolder << QString() << QStringLiteral("a third staged") << StepHook::EndedCode
        << QStringList{ QStringLiteral("/S") } << EarlierFolder << true;
    QTest::newRow("killed while the earlier installation was removed, then /S into the new folder")
        << OtherFolder << QString() << QStringLiteral("half the earlier installation removed") << StepHook::EndedCode
        << QStringList{ QStringLiteral("/S"), QStringLiteral("/D=") + OtherFolder } << OtherFolder << true;
    QTest::newRow("re-installation into the same folder killed while moving in")
        << EarlierFolder << QString() << QStringLiteral("half moved in") << StepHook::EndedCode << startOnly
        << EarlierFolder << true;
}

// The cases in which an installation used to lose the earlier one, or leave
// a mix of two versions.
void TestTransaction::measuredCases()
{
    QFETCH(QString, folder);
    QFETCH(QString, inTheWay);
    QFETCH(QString, endAt);
    QFETCH(int, exitCode);
    QFETCH(QStringList, nextRun);
    QFETCH(QString, registered);
    QFETCH(bool, newVersion);

    installEarlierVersion();
    QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
    if (!inTheWay.isEmpty()) {
        const QString file = folder + QLatin1Char('\\') + inTheWay;
        userFiles.insert(file, "in the way");
        writeFile(file, "in the way");
    }
    const Run first = installUnattended(folder, endingAt(endAt));
    QCOMPARE(first.exitCode, exitCode);
    QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), nextRun).exitCode, 0);

    verifyRegistered(registered, newVersion, userFiles);
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify(userFiles);
}

void TestTransaction::fileThatCannotMove_data()
{
    QTest::addColumn<QString>("endAt");    // the step the first run is ended at
    QTest::addColumn<bool>("staged");      // the file held is the new version's in the staging folder, else the earlier one's
    QTest::addColumn<bool>("heldFirst");   // held during the first run, else only during the next start
    QTest::addColumn<int>("exitCode");     // of the first run
    QTest::addColumn<bool>("newVersion");  // installed in the end

    QTest::newRow("an earlier file held: the commit is undone")
        << QString() << false << true << int(ExitCode::InUse) << false;
    QTest::newRow("an earlier file held, and the run killed while undoing the commit")
        << QStringLiteral("half the staging removed") << false << true << StepHook::EndedCode << false;
    QTest::newRow("killed while moving aside, then an earlier file held when the next start finishes")
        << QStringLiteral("half moved aside") << false << false << StepHook::EndedCode << false;
    QTest::newRow("killed before moving in, then a new file held when the next start finishes")
        << QStringLiteral("merge recorded") << true << false << StepHook::EndedCode << true;
}

// A re-installation meets a file that cannot be moved (a mount on it here;
// on Windows, one held open without sharing its deletion): the last one the
// commit moves. Before the new version's files are in place the commit can
// only be undone, whatever ends it and whenever the next start comes: the
// earlier installation is whole and registered again. Once they are, only
// finished: the next start that can moves the rest in.
void TestTransaction::fileThatCannotMove()
{
    QFETCH(QString, endAt);
    QFETCH(bool, staged);
    QFETCH(bool, heldFirst);
    QFETCH(int, exitCode);
    QFETCH(bool, newVersion);

    installEarlierVersion();
    const QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
    std::unique_ptr<ReadOnlyBind> holding;
    if (heldFirst) {
        holding = std::make_unique<ReadOnlyBind>(host(EarlierFolder) + QStringLiteral("/vc_redist.x86.exe"));
        if (!holding->isBound())
            QSKIP(qPrintable(holding->reason()));
    }
    // Copies of the runtime installer and the fonts are taken from the
    // payload during the commit; a commit that is undone removes them (a
    // run killed cannot).
    const QDir temporary(m_scratch.filePath(QStringLiteral("tmp")));
    const QStringList copiesBefore = temporary.entryList({ QStringLiteral("TavioInstall-*") }, QDir::Dirs);
    QCOMPARE(installUnattended(EarlierFolder, endingAt(endAt)).exitCode, exitCode);
    if (endAt.isEmpty())
        QCOMPARE(temporary.entryList({ QStringLiteral("TavioInstall-*") }, QDir::Dirs), copiesBefore);
    if (!heldFirst) {
        QString folder = host(EarlierFolder);
        if (staged) {
            const QDir parent(host(QStringLiteral("D:\\A")));
            const QStringList working = parent.entryList({ QStringLiteral(".CorvaneLite-new-*") }, QDir::Dirs | QDir::Hidden);
            QCOMPARE(working.size(), 1);
            folder = parent.filePath(working.constFirst());
        }
        holding = std::make_unique<ReadOnlyBind>(folder + QStringLiteral("/vc_redist.x86.exe"));
        if (!holding->isBound())
            QSKIP(qPrintable(holding->reason()));
    } else {
        holding.reset();
    }
    QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/?") }).exitCode, 0);
    // Part of the new version is in place and the run is still to finish:
    // the uninstaller removes nothing meanwhile.
    if (staged)
        QCOMPARE(run(uninstallCommand(), { QStringLiteral("/S") }).exitCode, int(ExitCode::InUse));
    holding.reset();
    QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/?") }).exitCode, 0);

    verifyRegistered(EarlierFolder, newVersion, userFiles);
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify(userFiles);
}

// Runs that fail after their staging, each writing a manifest of its own,
// leave the registered installation's manifest good: its uninstaller still
// removes all of it.
void TestTransaction::failedRunsKeepTheRegisteredSeal()
{
    installEarlierVersion();
    QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
    // Each run finds more of the payload's folders there already, which are
    // then the user's and left out of its manifest: each manifest differs.
    QStringList folders;
    for (auto it = m_newTree.cbegin(); it != m_newTree.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("folder")) && !it.key().contains(QLatin1Char('/')))
            folders << it.key();
    }
    QVERIFY(folders.size() >= 3);
    for (int runs = 0; runs <= folders.size(); ++runs) {
        const QString folder = QStringLiteral("D:\\Failed%1\\CorvaneLite").arg(runs);
        QMap<QString, QByteArray> inTheWay = { { folder + QStringLiteral("\\bin"), "in the way" } };
        for (const QString &name : folders.mid(0, runs)) {
            if (name != QLatin1String("bin"))
                inTheWay.insert(folder + QLatin1Char('\\') + name + QStringLiteral("\\mine.txt"), "mine");
        }
        putFiles(inTheWay);
        userFiles.insert(inTheWay);
        QCOMPARE(installUnattended(folder).exitCode, int(ExitCode::FolderNotCreatable));
    }

    verifyRegistered(EarlierFolder, false, userFiles);
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify(userFiles);
}

// A run cut off while its files were moved in, and the folder deleted
// before the next start, by its user, their files with it: the next start
// still puts the new installation in place, whole and removable.
void TestTransaction::folderDeletedBeforeTheRunFinishes()
{
    installEarlierVersion();
    QCOMPARE(installUnattended(EarlierFolder, endingAt(QStringLiteral("merge recorded"))).exitCode, StepHook::EndedCode);
    QVERIFY(QDir(host(EarlierFolder)).removeRecursively());

    QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/?") }).exitCode, 0);

    verifyRegistered(EarlierFolder, true, {});
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify({});
}

// Through the window: the staging is complete when the user's file stands
// where its bin folder goes. The notice says why; the earlier installation
// stays whole, registered and removable.
void TestTransaction::failureAfterStagingThroughTheWindow()
{
    installEarlierVersion();
    QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
    userFiles.insert(OtherFolder + QStringLiteral("\\bin"), "in the way");
    writeFile(OtherFolder + QStringLiteral("\\bin"), "in the way");

    {
        Installer installer;
        QVERIFY(installer.exposed);
        auto *failure = child<MsgTipFailure>(&installer.window);
        NoticeAnswerer removal(child<MsgTipInstalled>(installer.options, "MsgTipInstalled"),
                               QStringLiteral("pushButton_uninstall"));
        QSignalSpy ended(installer.progress, &Loading::runEnded);
        installer.typePath(OtherFolder);
        installer.pressInstall();
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 60000);
        QCOMPARE(removal.timesShown, 1);
        QCOMPARE(child<QLabel>(failure, "label")->text(), MsgTipFailure::text(InstallOutcome::FolderNotCreatable));
        QVERIFY(child<QWidget>(installer.progress, "widget_failure")->isVisible());
        QVERIFY(!installer.progress->isRunning() || ended.wait(30000));
        QTest::mouseClick(child<QPushButton>(failure, "pushButton_yes"), Qt::LeftButton);
    }

    verifyRegistered(EarlierFolder, false, userFiles);
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify(userFiles);
}

// Programs started while a run is under way leave it to its program:
// another installer's start does not take it for a run cut off and undo it,
// the uninstaller removes nothing meanwhile, and a second run waits for the
// first to end.
void TestTransaction::runUnderWayInAnotherProgram()
{
    installEarlierVersion();
    const QMap<QString, QByteArray> userFiles = userFilesIn(EarlierFolder);
    const QString release = m_scratch.filePath(QStringLiteral("release"));
    QProcessEnvironment holding = QProcessEnvironment::systemEnvironment();
    holding.insert(QStringLiteral("TAVIO_HOLD_AT_STEP"), QStringLiteral("a third staged"));
    holding.insert(QStringLiteral("TAVIO_HOLD_FILE"), release);
    const QStringList arguments = { QStringLiteral("/S"), QStringLiteral("/D=") + EarlierFolder };

    QProcess first;
    first.setProcessEnvironment(holding);
    first.start(QStringLiteral(SMALL_INSTALLER), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(release + QStringLiteral(".held")), 60000);
    const QDir parent(host(QStringLiteral("D:\\A")));
    const QStringList staging = parent.entryList({ QStringLiteral(".CorvaneLite-new-*") }, QDir::Dirs | QDir::Hidden);
    QCOMPARE(staging.size(), 1);

    QCOMPARE(run(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/?") }).exitCode, 0);
    QCOMPARE(run(uninstallCommand(), { QStringLiteral("/S") }).exitCode, int(ExitCode::InUse));
    QVERIFY(QFileInfo(parent.filePath(staging.constFirst())).isDir());
    QCOMPARE(getOldInstallPath(), EarlierFolder);
    QCOMPARE(installedTree(EarlierFolder, userFiles), m_earlierTree);

    QProcess second;
    second.start(QStringLiteral(SMALL_INSTALLER), arguments);
    QVERIFY(second.waitForStarted());
    QFile go(release);
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(first.waitForFinished(120000));
    QCOMPARE(first.exitCode(), int(ExitCode::Success));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitCode(), int(ExitCode::Success));

    verifyRegistered(EarlierFolder, true, userFiles);
    if (QTest::currentTestFailed())
        return;
    uninstallAndVerify(userFiles);
}

TAVIO_TEST_MAIN(TestTransaction)
#include "tst_transaction.moc"
