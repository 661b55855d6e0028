// The product's whole life on a computer: installed without a window, as an
// administrator deploys it, and removed with the uninstall entry's command;
// once also through the windows, as a person does it. Afterwards nothing is
// left but the fonts and the log, and the user's own files are untouched.
//
// The installer runs as the tests' build of the real program (the same entry
// point with the small payload); the uninstaller is the one that payload
// carries, this build's TavioUninstall.

#include "InstallerPrograms.h"
#include "InstallerWindow.h"
#include "ShortcutReader.h"
#include "Screenshot.h"
#include "TestMain.h"
#include "TestTree.h"

#include "app/ExitCode.h"
#include "globalinclude.h"
#include "install/Loading.h"
#include "manifest/InstallManifest.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "uninstall/Uninstaller.h"
#include "unattended/UnattendedInstall.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace InstallerPrograms;
using namespace TestTree;

namespace {

// With a space, and made by the installation together with D:\Apps.
const QString SpacedFolder = QStringLiteral("D:\\Apps\\Live Tools\\CorvaneLite");

QString appData()
{
    return systemEnvironmentValue(QStringLiteral("APPDATA"));
}

QString logFile()
{
    return appData() + QStringLiteral("\\TavioInstall.log");
}

// Where an installation writes, keyed by Windows path: every drive of the
// emulated computer, or the installer's places on a real one. The fonts and
// the log stay by design and are left out.
QMap<QString, QString> files()
{
    QStringList places;
    if (Platform::isEmulated()) {
        for (const QString &drive : QDir(Platform::systemRoot()).entryList({ QStringLiteral("?") }, QDir::Dirs))
            places << drive.toUpper() + QStringLiteral(":\\");
    } else {
        places << QStringLiteral("C:\\Program Files (x86)") << QStringLiteral("D:\\") << appData()
               << Platform::commonProgramsFolder().text() << Platform::desktopFolder().text();
    }
    QMap<QString, QString> state;
    for (const QString &place : qAsConst(places)) {
        const QMap<QString, QString> entries = snapshot(place);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QString path = (place.endsWith(QLatin1Char('\\')) ? place : place + QLatin1Char('\\'))
                                 + QString(it.key()).replace(QLatin1Char('/'), QLatin1Char('\\'));
            if (!path.startsWith(QStringLiteral("C:\\Windows\\Fonts\\"), Qt::CaseInsensitive) && path != logFile())
                state.insert(path, it.value());
        }
    }
    return state;
}

// The registry's values, but the fonts' (they stay with the fonts).
QMap<QString, QString> registry()
{
    QMap<QString, QString> values;
    if (!Platform::isEmulated()) {
        values.insert(QStringLiteral("uninstall"), RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")));
        values.insert(QStringLiteral("protocol"), RegistryKey(Product::ProtocolKey).value(QString()));
        values.insert(QStringLiteral("command"),
                      RegistryKey(Product::ProtocolKey + QStringLiteral("\\shell\\open\\command")).value(QString()));
        return values;
    }
    QSettings ini(Platform::systemRoot() + QStringLiteral("/registry.ini"), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    for (const QString &key : ini.allKeys()) {
        if (!key.contains(QRegularExpression(QStringLiteral("CurrentVersion[/\\\\]Fonts[/\\\\]"),
                                             QRegularExpression::CaseInsensitiveOption)))
            values.insert(key, ini.value(key).toString());
    }
    return values;
}

// Answers the notices that the code under test creates and runs itself, as
// a person would: once one shows, a screenshot, then a click on the button
// given for it ("<notice>:<button>"; no button: Escape).
class NoticeClicker : public QObject
{
public:
    explicit NoticeClicker(const QStringList &answers)
    {
        for (const QString &answer : answers)
            m_buttons.insert(answer.section(QLatin1Char(':'), 0, 0), answer.section(QLatin1Char(':'), 1));
        qApp->installEventFilter(this);
    }

    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            shown << dialog->objectName();
            if (m_buttons.contains(dialog->objectName()))
                QTimer::singleShot(0, this, [this, dialog] { answer(dialog); });
        }
        return false;
    }

private:
    void answer(QDialog *dialog)
    {
        if (QTest::qWaitForWindowExposed(dialog))
            saveScreenshot(dialog, QStringLiteral("TavioUninstall-") + dialog->objectName());
        const QString button = m_buttons.value(dialog->objectName());
        if (button.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    QMap<QString, QString> m_buttons;
};

} // namespace

class TestLifeCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unattendedLifeCycle();
    void lifeCycleThroughTheWindows();
    void shortcutsOnceComplete_data();
    void shortcutsOnceComplete();
    void userFilesOutliveRemoval_data();
    void userFilesOutliveRemoval();
    void interruptedInstallation();
    void entryOfEarlierVersions();
    void unattendedFolder_data();
    void unattendedFolder();
    void unattendedExitCodes_data();
    void unattendedExitCodes();
    void uninstallerExitCodes_data();
    void uninstallerExitCodes();
    void uninstallerWindows_data();
    void uninstallerWindows();

private:
    void verifyInstalledIn(const QString &folder);
    static void putUserFiles(const QMap<QString, QByteArray> &userFiles);
    static void verifyOnlyUserFilesLeft(const QMap<QString, QString> &before, const QMap<QString, QByteArray> &userFiles);
    void uninstall();
    // An installation in SpacedFolder, and the product running, as asked.
    void installAndRun(bool installed, bool running);

    QTemporaryDir m_scratch;
    std::unique_ptr<FreshComputer> m_root;
    QProcess m_product;
    // The user's own files: in the installation folder, in one of its
    // subfolders, and in a folder that the installation made.
    const QMap<QString, QByteArray> m_userFiles = {
        { SpacedFolder + QStringLiteral("\\notes.txt"), "my notes" },
        { SpacedFolder + QStringLiteral("\\bin\\32bit\\my-plugin.dll"), "my plug-in" },
        { QStringLiteral("D:\\Apps\\readme.txt"), "my readme" },
    };
};

void TestLifeCycle::initTestCase()
{
    // The run button closes the installer's window; the test goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_scratch.isValid());
    Platform::prepareEnvironment();
    qputenv("TAVIO_STANDIN_LOG", QFile::encodeName(m_scratch.filePath(QStringLiteral("standin.log"))));
}

void TestLifeCycle::init()
{
    m_root = newSystemRoot();
    QFile::remove(m_scratch.filePath(QStringLiteral("standin.log")));
}

void TestLifeCycle::cleanup()
{
    if (m_product.state() != QProcess::NotRunning) {
        m_product.kill();
        m_product.waitForFinished();
    }
    m_root.reset();
}

void TestLifeCycle::verifyInstalledIn(const QString &folder)
{
    const QString program = folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    const QString uninstaller = folder + QStringLiteral("\\CorvaneLiteUninstall.exe");
    QCOMPARE(snapshot(folder).size(), 326 + 1); // the payload and the installation's manifest
    QCOMPARE(RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")), QLatin1Char('"') + uninstaller + QLatin1Char('"'));
    QCOMPARE(RegistryKey(Product::ProtocolKey + QStringLiteral("\\shell\\open\\command")).value(QString()),
             QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1")));
    const QList<QPair<WindowsPath, QString>> shortcuts = {
        { Product::startMenuShortcut(), program },
        { Product::startMenuUninstallShortcut(), uninstaller },
        { Product::desktopShortcut(), program },
    };
    for (const auto &shortcut : shortcuts) {
        const ShortcutInfo link = readShortcut(shortcut.first.text());
        QVERIFY2(link.error.isEmpty(), qPrintable(link.error));
        QCOMPARE(link.target, shortcut.second);
    }
}

void TestLifeCycle::putUserFiles(const QMap<QString, QByteArray> &userFiles)
{
    for (auto it = userFiles.begin(); it != userFiles.end(); ++it)
        writeFile(it.key(), it.value());
}

// Everything as before, but the user's files and the folders that hold them.
// The uninstaller's copy removes the emptied folders after the uninstaller
// has ended, and on Windows its own file stays until the next restart: the
// check waits for what is left over to go.
void TestLifeCycle::verifyOnlyUserFilesLeft(const QMap<QString, QString> &before,
                                            const QMap<QString, QByteArray> &userFiles)
{
    // Looked at one by one, never listed meanwhile: Windows does not remove
    // a folder that is being listed.
    QStringList unexpected;
    for (const QString &path : files().keys()) {
        const bool userFolder = std::any_of(userFiles.keyBegin(), userFiles.keyEnd(), [&path](const QString &file) {
            return file == path || file.startsWith(path + QLatin1Char('\\'));
        });
        if (!before.contains(path) && !userFolder)
            unexpected << path;
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(unexpected.cbegin(), unexpected.cend(), [](const QString &path) { return exists(path); }),
                             30000);
    const QMap<QString, QString> after = files();
    QMap<QString, QString> expected = before;
    for (auto it = userFiles.begin(); it != userFiles.end(); ++it) {
        QCOMPARE(readFile(it.key()), it.value());
        for (QString path = it.key(); path.size() > 3; path = path.left(path.lastIndexOf(QLatin1Char('\\'))))
            expected.insert(path, after.value(path));
    }
    QStringList left, gone;
    for (const QString &path : after.keys()) {
        if (!expected.contains(path))
            left << path;
    }
    for (const QString &path : expected.keys()) {
        if (!after.contains(path))
            gone << path;
    }
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left: ") + left.join(QStringLiteral(", "))));
    QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("gone: ") + gone.join(QStringLiteral(", "))));
    QCOMPARE(after, expected);
}

// Installed with TavioInstall /S /D=<folder with spaces>, then removed with
// the uninstall entry's command and /S.
void TestLifeCycle::unattendedLifeCycle()
{
    const QMap<QString, QString> filesBefore = files();
    const QMap<QString, QString> registryBefore = registry();

    const Run install = installUnattended(SpacedFolder);
    QCOMPARE(install.exitCode, int(ExitCode::Success));
    verifyInstalledIn(SpacedFolder);
    // The runtime installer ran, a copy of the payload's; the product was not started.
    const QStringList runs = standInRuns(m_scratch.filePath(QStringLiteral("standin.log")));
    QCOMPARE(runs.size(), 1);
    QVERIFY2(ranRuntimeInstallerCopy(runs.constFirst()), qPrintable(runs.constFirst()));
    const QByteArray log = readFile(logFile());
    QVERIFY(log.contains("installPath = " + SpacedFolder.toUtf8()));
    QVERIFY(log.contains("exit code 0"));

    putUserFiles(m_userFiles);
    const Run uninstall = run(uninstallCommand(), { QStringLiteral("/S") });
    QCOMPARE(uninstall.exitCode, int(ExitCode::Success));
    QTRY_VERIFY_WITH_TIMEOUT(uninstallerCopiesGone(SpacedFolder), 60000);
    QTRY_VERIFY(readFile(logFile()).contains("uninstall: the copy has finished, exit code 0"));
    QVERIFY(readFile(logFile()).contains("uninstall: handed over to "));

    verifyOnlyUserFilesLeft(filesBefore, m_userFiles);
    QCOMPARE(registry(), registryBefore);
    // A real computer has fonts of its own.
    for (const QString &font : QDir(host(QStringLiteral("C:\\Windows\\Fonts"))).entryList(QDir::Files))
        QVERIFY(!Platform::isEmulated() || font.startsWith(QLatin1String("Corvane")));
    QCOMPARE(QDir(host(QStringLiteral("C:\\Windows\\Fonts"))).entryList({ QStringLiteral("Corvane*") }).size(), 6);
}

// Installed through the window (install button, run button), removed through
// the uninstaller's notice.
void TestLifeCycle::lifeCycleThroughTheWindows()
{
    const QMap<QString, QString> filesBefore = files();
    const QMap<QString, QString> registryBefore = registry();
    {
        Installer installer;
        QVERIFY(installer.exposed);
        installer.typePath(SpacedFolder);
        installer.pressInstall();
        QVERIFY(installer.waitForCompletionPane());
        installer.pressRun();
        QSignalSpy ended(installer.progress, &Loading::runEnded);
        QVERIFY(!installer.progress->isRunning() || ended.wait(30000));
    }
    verifyInstalledIn(SpacedFolder);
    putUserFiles(m_userFiles);

    NoticeClicker clicker({ QStringLiteral("MsgTipUninstall:pushButton_uninstall") });
    QCOMPARE(Uninstaller::runWithWindows(QCoreApplication::applicationFilePath()), ExitCode::Success);
    QCOMPARE(clicker.shown, QStringList{ QStringLiteral("MsgTipUninstall") });

    verifyOnlyUserFilesLeft(filesBefore, m_userFiles);
    QCOMPARE(registry(), registryBefore);
}

void TestLifeCycle::shortcutsOnceComplete_data()
{
    QTest::addColumn<bool>("pressRun"); // else the window is closed on the completion pane

    QTest::newRow("run button") << true;
    QTest::newRow("completion pane closed") << false;
}

// The installation writes its shortcuts as it completes: they are there
// whether the user starts the product from the completion pane or closes it.
void TestLifeCycle::shortcutsOnceComplete()
{
    QFETCH(bool, pressRun);
    {
        Installer installer;
        QVERIFY(installer.exposed);
        installer.typePath(SpacedFolder);
        installer.pressInstall();
        QVERIFY(installer.waitForCompletionPane());
        QSignalSpy ended(installer.progress, &Loading::runEnded);
        if (pressRun)
            installer.pressRun();
        else
            installer.window.close();
        QVERIFY(!installer.progress->isRunning() || ended.wait(30000));
        QTRY_VERIFY(!installer.window.isVisible());
    }
    verifyInstalledIn(SpacedFolder);
    // The runtime installer ran, and the product only when asked to.
    QTRY_COMPARE(standInRuns(m_scratch.filePath(QStringLiteral("standin.log"))).size(), pressRun ? 2 : 1);
}

namespace {

// The user's files in an installation's folder, by full Windows path: in
// each of the product's subfolders, at the top, and in a folder of the
// product's own; not text only, to be compared byte for byte.
QMap<QString, QByteArray> userFilesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const char *name : { "data\\budget.xlsx", "fonts\\MyHand.ttf", "scene\\evening.json", "bin\\tool.exe",
                              "obs-plugins\\my-filter.dll", "VirtualCamera\\camera.ini", "notes.txt",
                              "bin\\32bit\\my-plugin.dll" }) {
        files.insert(folder + QLatin1Char('\\') + QLatin1String(name), QByteArray("mine\0\xff\r\n", 8) + name);
    }
    return files;
}

} // namespace

// The uninstall entry's command with /S, and the uninstaller's copy gone.
void TestLifeCycle::uninstall()
{
    const QString folder = WindowsPath::fromLocal(QFileInfo(uninstallCommand()).path()).text();
    QCOMPARE(run(uninstallCommand(), { QStringLiteral("/S") }).exitCode, int(ExitCode::Success));
    QTRY_VERIFY_WITH_TIMEOUT(uninstallerCopiesGone(folder), 60000);
}

void TestLifeCycle::userFilesOutliveRemoval_data()
{
    QTest::addColumn<QString>("folder"); // "~": the user's home
    QTest::addColumn<bool>("filesFirst"); // the user's files there before the installation
    QTest::addColumn<bool>("nextInstallation"); // removed by an installation elsewhere, else by the uninstaller

    QTest::newRow("home, removed by the next installation") << QStringLiteral("~") << true << true;
    QTest::newRow("Documents, removed by the next installation") << QStringLiteral("~\\Documents") << true << true;
    QTest::newRow("Documents, files added, uninstaller") << QStringLiteral("~\\Documents") << false << false;
    QTest::newRow("chosen folder, files added, uninstaller") << QStringLiteral("D:\\Stream\\CorvaneLite") << false << false;
    QTest::newRow("chosen folder, removed by the next installation") << QStringLiteral("D:\\Stream") << true << true;
}

// However the installation was removed, only what it wrote goes: every file
// of the user's stays as it was, and with it the folders that hold one.
void TestLifeCycle::userFilesOutliveRemoval()
{
    QFETCH(QString, folder);
    QFETCH(bool, filesFirst);
    QFETCH(bool, nextInstallation);
    // Of a real computer only the drive D: is the tests' own (under Wine the
    // user's folders are links to the home of this machine's user, too).
    if (!Platform::isEmulated() && !folder.startsWith(QLatin1String("D:")))
        QSKIP("the tests write only to the drive D: of a real computer");
    folder.replace(QLatin1Char('~'), systemEnvironmentValue(QStringLiteral("USERPROFILE")));
    const QMap<QString, QByteArray> userFiles = userFilesIn(folder);

    const QMap<QString, QString> before = files();
    if (filesFirst)
        putUserFiles(userFiles);
    QCOMPARE(installUnattended(folder).exitCode, int(ExitCode::Success));
    if (filesFirst) {
        QVERIFY(exists(folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
    } else {
        verifyInstalledIn(folder);
        putUserFiles(userFiles);
    }

    if (nextInstallation) {
        QCOMPARE(installUnattended(QStringLiteral("D:\\Elsewhere\\CorvaneLite")).exitCode, int(ExitCode::Success));
        QVERIFY(!exists(folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
        QVERIFY(!exists(folder + QLatin1Char('\\') + InstallManifest::FileName));
    }
    uninstall();
    verifyOnlyUserFilesLeft(before, userFiles);
}

namespace {

// The journal of a run writing beside folder, in its staging folder; empty
// when there is none.
QString stagingJournal(const QString &folder)
{
    const QFileInfo target(host(folder));
    const QStringList staging = QDir(target.path()).entryList({ QLatin1Char('.') + target.fileName() + QStringLiteral("-new-*") },
                                                               QDir::Dirs | QDir::Hidden);
    return staging.isEmpty() ? QString()
                             : QDir(target.path()).filePath(staging.first() + QLatin1Char('/') + InstallManifest::JournalName);
}

} // namespace

// A run killed while it writes the payload leaves it, with its journal, in
// the staging folder beside the installation folder, and nothing in that
// folder; the next run removes it and completes the installation, and its
// removal takes away everything, and nothing of the user's.
void TestLifeCycle::interruptedInstallation()
{
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    const QMap<QString, QByteArray> userFiles = userFilesIn(folder);
    const QString manifest = folder + QLatin1Char('\\') + InstallManifest::FileName;

    // The kill must land while the payload is being written, which takes a
    // moment only: tried again on a fresh computer when it came too late.
    QMap<QString, QString> before;
    QMap<QString, QString> userTree;
    bool cutOff = false;
    for (int attempt = 0; attempt < 10 && !cutOff; ++attempt) {
        m_root.reset();
        m_root = newSystemRoot();
        before = files();
        putUserFiles(userFiles);
        userTree = snapshot(folder);
        QProcess installer;
        installer.start(QStringLiteral(SMALL_INSTALLER), { QStringLiteral("/S"), QStringLiteral("/D=") + folder });
        QVERIFY(installer.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        const QString manifestFile = host(manifest);
        while (QFileInfo(stagingJournal(folder)).size() < 2000 && !QFileInfo::exists(manifestFile)
               && waited.elapsed() < 60000) {
        }
        installer.kill();
        QVERIFY(installer.waitForFinished(30000));
        cutOff = !exists(manifest);
    }
    QVERIFY2(cutOff, "every run had written its payload before it could be killed");
    QVERIFY(QFileInfo::exists(stagingJournal(folder)));
    QCOMPARE(snapshot(folder), userTree);
    QVERIFY(RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")).isEmpty());

    QCOMPARE(installUnattended(folder).exitCode, int(ExitCode::Success));
    QVERIFY(exists(folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
    QVERIFY(exists(manifest));
    QVERIFY(stagingJournal(folder).isEmpty());
    uninstall();
    verifyOnlyUserFilesLeft(before, userFiles);
}

// Earlier versions recorded the uninstaller's and the program's paths bare.
// An installation without /D= still finds their folder, and the uninstaller
// started by such an entry still removes everything.
void TestLifeCycle::entryOfEarlierVersions()
{
    const auto unquote = [] {
        RegistryKey entry(Product::UninstallKey);
        for (const QString name : { QStringLiteral("UninstallString"), QStringLiteral("DisplayIcon") }) {
            const QString quoted = entry.value(name);
            QVERIFY2(quoted.startsWith(QLatin1Char('"')) && quoted.endsWith(QLatin1Char('"')), qPrintable(quoted));
            QVERIFY(entry.setValue(name, quoted.mid(1).chopped(1)));
        }
    };
    const QMap<QString, QString> before = files();
    QCOMPARE(installUnattended(SpacedFolder).exitCode, int(ExitCode::Success));
    unquote();
    QCOMPARE(installUnattended().exitCode, int(ExitCode::Success));
    verifyInstalledIn(SpacedFolder);

    unquote();
    const QString uninstaller = WindowsPath(RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"))).local();
    QCOMPARE(run(uninstaller, { QStringLiteral("/S") }).exitCode, int(ExitCode::Success));
    QTRY_VERIFY_WITH_TIMEOUT(uninstallerCopiesGone(SpacedFolder), 60000);
    verifyOnlyUserFilesLeft(before, {});
}

void TestLifeCycle::unattendedFolder_data()
{
    QTest::addColumn<QString>("first");  // /D= of the first installation; empty for none
    QTest::addColumn<QString>("second"); // /D= of the second
    QTest::addColumn<QString>("installedIn");
    QTest::newRow("default folder") << QString() << QString() << defaultInstallFolder();
    QTest::newRow("earlier installation's folder")
        << QStringLiteral("D:\\First\\CorvaneLite") << QString() << QStringLiteral("D:\\First\\CorvaneLite");
    QTest::newRow("same folder, other form")
        << QStringLiteral("D:\\First\\CorvaneLite") << QStringLiteral("d:/first//CorvaneLite/")
        << QStringLiteral("D:\\First\\CorvaneLite");
    QTest::newRow("elsewhere: the earlier one goes")
        << QStringLiteral("D:\\First\\CorvaneLite") << QStringLiteral("D:\\Second\\CorvaneLite")
        << QStringLiteral("D:\\Second\\CorvaneLite");
}

void TestLifeCycle::unattendedFolder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, installedIn);
    QCOMPARE(installUnattended(first).exitCode, 0);
    QCOMPARE(installUnattended(second).exitCode, 0);

    QVERIFY(exists(installedIn + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
    QCOMPARE(RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")),
             QLatin1Char('"') + (second.isEmpty() ? installedIn : second.replace(QLatin1Char('/'), QLatin1Char('\\')))
                 + QStringLiteral("\\CorvaneLiteUninstall.exe\""));
    if (!first.isEmpty() && installedIn != first)
        QVERIFY(!exists(QStringLiteral("D:\\First")));
}

void TestLifeCycle::unattendedExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("usageShown");

    const auto folder = [](const QString &path) { return QStringList{ QStringLiteral("/S"), QStringLiteral("/D=") + path }; };
    QTest::newRow("usage") << QStringList{ QStringLiteral("/?") } << QString() << 0 << true;
    QTest::newRow("unknown option") << QStringList{ QStringLiteral("/S"), QStringLiteral("/X") } << QString() << 1 << true;
    QTest::newRow("folder without /S") << QStringList{ QStringLiteral("/D=D:\\Apps") } << QString() << 1 << true;
    QTest::newRow("empty folder") << QStringList{ QStringLiteral("/S"), QStringLiteral("/D=") } << QString() << 1 << true;
    QTest::newRow("product running") << folder(QStringLiteral("D:\\Apps\\CorvaneLite")) << "running" << 2 << false;
    QTest::newRow("relative folder") << folder(QStringLiteral("Apps\\CorvaneLite")) << QString() << 3 << false;
    QTest::newRow("folder ending in a dot") << folder(QStringLiteral("D:\\Apps\\CorvaneLite.")) << QString() << 3 << false;
    QTest::newRow("drive itself") << folder(QStringLiteral("D:\\")) << QString() << 3 << false;
    QTest::newRow("a file where a folder goes")
        << folder(QStringLiteral("D:\\Blocked\\CorvaneLite")) << "file D:\\Blocked" << 9 << false;
    QTest::newRow("registry takes no entry") << folder(QStringLiteral("D:\\Apps\\CorvaneLite")) << "registry" << 8 << false;
}

// Each cause its own code; none of them leaves anything installed.
void TestLifeCycle::unattendedExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setUp);
    QFETCH(int, exitCode);
    QFETCH(bool, usageShown);

    if (setUp == QLatin1String("running")) {
        m_product.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), Product::Name });
        QVERIFY(m_product.waitForReadyRead(30000));
    } else if (setUp.startsWith(QLatin1String("file "))) {
        writeFile(setUp.mid(5));
    } else if (setUp == QLatin1String("registry")) {
        if (!Platform::isEmulated())
            QSKIP("a registry that takes nothing cannot be had there");
        QVERIFY(QDir().mkpath(Platform::systemRoot() + QStringLiteral("/registry.ini")));
    }

    const Run installer = run(QStringLiteral(SMALL_INSTALLER), arguments);
    QCOMPARE(installer.exitCode, exitCode);
    QCOMPARE(installer.output.contains("Usage: TavioInstall.exe"), usageShown);
    QVERIFY(!exists(QStringLiteral("D:\\Apps\\CorvaneLite")));
    QVERIFY(!exists(defaultInstallFolder()));
    QVERIFY(!exists(Product::desktopShortcut().text()));
    if (!usageShown)
        QVERIFY(readFile(logFile()).contains("exit code " + QByteArray::number(exitCode)));
}

void TestLifeCycle::installAndRun(bool installed, bool running)
{
    if (installed)
        QCOMPARE(UnattendedInstall(SpacedFolder).run(), InstallOutcome::Installed);
    if (running) {
        m_product.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), Product::Name });
        QVERIFY(m_product.waitForReadyRead(30000));
    }
}

void TestLifeCycle::uninstallerExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("usage") << QStringList{ QStringLiteral("/?") } << true << false << 0;
    QTest::newRow("unknown option") << QStringList{ QStringLiteral("/S"), QStringLiteral("/X") } << true << false << 1;
    QTest::newRow("a folder") << QStringList{ QStringLiteral("/S"), QStringLiteral("/D=D:\\Apps") } << true << false << 1;
    QTest::newRow("product running") << QStringList{ QStringLiteral("/S") } << true << true << 2;
    QTest::newRow("nothing installed") << QStringList{ QStringLiteral("/S") } << false << false << 10;
}

void TestLifeCycle::uninstallerExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, installed);
    QFETCH(bool, running);
    QFETCH(int, exitCode);
    installAndRun(installed, running);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QString> before = files();

    const QString uninstaller = installed ? uninstallCommand() : QStringLiteral(UNINSTALLER);
    QCOMPARE(run(uninstaller, arguments).exitCode, exitCode);
    QCOMPARE(files(), before);
}

void TestLifeCycle::uninstallerWindows_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("answers"); // the notices shown, in turn, and the buttons pressed
    QTest::addColumn<int>("exitCode");
    QTest::newRow("cancel") << true << false << QStringList{ "MsgTipUninstall:pushButton_close" }
                            << int(ExitCode::Cancelled);
    QTest::newRow("Escape") << true << false << QStringList{ "MsgTipUninstall:" } << int(ExitCode::Cancelled);
    QTest::newRow("product running") << true << true << QStringList{ "MsgTipRunning:pushButton_yes" }
                                     << int(ExitCode::ProductRunning);
    QTest::newRow("nothing installed")
        << false << false << QStringList{ "MsgTipUninstall:pushButton_uninstall", "MsgTipFailure:pushButton_yes" }
        << int(ExitCode::NotInstalled);
}

// The ways the uninstaller's windows end without removing anything.
void TestLifeCycle::uninstallerWindows()
{
    QFETCH(bool, installed);
    QFETCH(bool, running);
    QFETCH(QStringList, answers);
    QFETCH(int, exitCode);
    installAndRun(installed, running);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QString> filesBefore = files();
    const QMap<QString, QString> registryBefore = registry();

    NoticeClicker clicker(answers);
    QCOMPARE(int(Uninstaller::runWithWindows(QCoreApplication::applicationFilePath())), exitCode);
    QStringList shown;
    for (const QString &answer : qAsConst(answers))
        shown << answer.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(clicker.shown, shown);
    QCOMPARE(files(), filesBefore);
    QCOMPARE(registry(), registryBefore);
}

TAVIO_TEST_MAIN(TestLifeCycle)
#include "tst_lifecycle.moc"
