#include "DebugCapture.h"
#include "ShortcutReader.h"
#include "TestMain.h"
#include "TestTree.h"
#include "Widgets.h"

#include "globalinclude.h"
#include "install/Loading.h"
#include "install/ShortcutWriter.h"
#include "install/OffLineTask.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace TestTree;

namespace {

const QString StartMenu = QStringLiteral("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\CorvaneLite");
const QString StartMenuLink = StartMenu + QStringLiteral("\\Corvane精简版.lnk");
const QString StartMenuUninstallLink = StartMenu + QStringLiteral("\\Corvane精简版卸载程序.lnk");

// Where the shell keeps the desktop: the test user's own on the emulated
// computer (init()), the signed-in user's on Windows.
QString desktopLink()
{
    return Product::desktopShortcut().text();
}

// The log's text, with the CRLF line ends of Windows made plain.
QByteArray log()
{
    return readFile(systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\TavioInstall.log"))
        .replace("\r\n", "\n");
}

void installStandIn(const QString &installPath)
{
    const QString program = installPath + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    writeFile(program, standInProgram(QStringLiteral("bin/32bit/CorvaneLite32.exe")));
    QFile::setPermissions(host(program), QFile::permissions(host(program)) | QFileDevice::ExeOwner);
}

// The panes a person sees on the page.
struct Panes
{
    explicit Panes(QWidget *page)
        : progress(child<QWidget>(page, "widget_loading")->isVisible())
        , completion(child<QWidget>(page, "widget_start")->isVisible()
                     && child<QPushButton>(page, "pushButton")->isVisible())
        , failure(child<QWidget>(page, "widget_failure")->isVisible())
    {
    }

    bool progress;
    bool completion;
    bool failure;
};

} // namespace

namespace {

// The completion pane as an installation into path leaves it: the
// installation has written its shortcuts by then (ShortcutWriter), and the
// run button only starts the product.
void completeInstallation(Loading &page, const QString &path)
{
    ShortcutWriter::createShortcuts(path);
    page.setInstallPath(path);
    page.showInstallSuccess();
    page.show();
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void walkStopsAtTarget();
    void lastStepsEndTheWalk();
    void timerSpeed();
    void completionPane();
    void failurePane();
    void escapeKeepsThePage();

    void startLoad_data();
    void startLoad();
    void uncreatableFolder_data();
    void uncreatableFolder();
    void retryWhileThreadIsFinishing();
    void startLoadWhileRunning();
    void destroyedDuringRun();

    void runButton_data();
    void runButton();
    void secondPressRewritesShortcuts();
    void redirectedShellFolders_data();
    void redirectedShellFolders();
    void runButtonFailures_data();
    void runButtonFailures();
    void productCannotStart();

private:
    // The bar's values and the label beside each, as the page showed them.
    void recordWalk(Loading *page);
    // Waits until the page's run has ended (its thread included).
    bool waitForRunEnd(Loading *page);

    std::unique_ptr<FreshComputer> m_root;
    QTemporaryDir m_standInFolder;
    QList<int> m_values;
    QStringList m_labels;
};

void TestLoading::initTestCase()
{
    Platform::prepareEnvironment();
    QVERIFY(m_standInFolder.isValid());
    qputenv("TAVIO_STANDIN_LOG", QFile::encodeName(m_standInFolder.filePath("started.log")));
}

void TestLoading::init()
{
    // A user of the tests' own, whose desktop the tests may change.
    qputenv("USERPROFILE", "C:\\Users\\tester");
    m_root = newSystemRoot();
    QVERIFY(QDir().mkpath(host(QStringLiteral("C:\\Users\\tester\\Desktop"))));
    QFile::remove(m_standInFolder.filePath("started.log"));
    m_values.clear();
    m_labels.clear();
}

void TestLoading::cleanup()
{
    m_root.reset();
}

void TestLoading::recordWalk(Loading *page)
{
    auto *label = child<QLabel>(page, "label");
    // The label is set just before the bar on every step.
    connect(child<QProgressBar>(page, "progressBar"), &QProgressBar::valueChanged, this, [this, label](int value) {
        m_values << value;
        m_labels << label->text();
    });
}

bool TestLoading::waitForRunEnd(Loading *page)
{
    QSignalSpy ended(page, &Loading::runEnded);
    return !page->isRunning() || ended.wait(60000);
}

void TestLoading::construction()
{
    Loading page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(page.size(), QSize(760, 500));
    const Panes panes(&page);
    QVERIFY(panes.progress && !panes.completion && !panes.failure);
    QVERIFY(child<QLabel>(&page, "label_gif")->isHidden());

    auto *bar = child<QProgressBar>(&page, "progressBar");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 500);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("0%"));
    QCOMPARE(child<QLabel>(&page, "label_version")->text(), QStringLiteral("官方推流精简版Release_1.0.0"));
    QVERIFY(!page.isRunning());
}

void TestLoading::walkStopsAtTarget()
{
    Loading page;
    recordWalk(&page);
    auto *bar = child<QProgressBar>(&page, "progressBar");

    page.flushProcessSlots(40);
    page.setTimerSpeedSlots(1);
    QTRY_COMPARE(bar->value(), 40);
    QTest::qWait(100);
    QCOMPARE(bar->value(), 40);
    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("8%"));

    // A lower target freezes the bar where it is.
    page.flushProcessSlots(20);
    QTest::qWait(100);
    QCOMPARE(bar->value(), 40);

    page.flushProcessSlots(60);
    QTRY_COMPARE(bar->value(), 60);

    QList<int> oneStepAtATime;
    for (int step = 0; step <= 60; ++step)
        oneStepAtATime << step;
    oneStepAtATime.removeFirst(); // 0 is the bar's value already
    QCOMPARE(m_values, oneStepAtATime);
}

void TestLoading::lastStepsEndTheWalk()
{
    Loading page;
    recordWalk(&page);
    QSignalSpy success(&page, &Loading::installSuccess);

    page.setTimerSpeedSlots(1);
    page.installFinished(true);
    QVERIFY(success.wait(20000));
    QTest::qWait(100);
    QCOMPARE(success.count(), 1); // the timer has stopped

    QCOMPARE(m_values.last(), 499);
    QCOMPARE(m_labels.last(), QStringLiteral("99%"));
    QVERIFY(!m_labels.contains(QStringLiteral("100%")));
    for (int i = 0; i < m_values.size(); ++i)
        QCOMPARE(m_labels.at(i), QStringLiteral("%1%").arg(m_values.at(i) / 5));
}

void TestLoading::timerSpeed()
{
    Loading page;
    auto *bar = child<QProgressBar>(&page, "progressBar");
    page.flushProcessSlots(300);

    page.setTimerSpeedSlots(60000);
    QTest::qWait(200);
    QCOMPARE(bar->value(), 0);

    // The new pace replaces the one before at once. (Telling 1 ms from the
    // 40 ms of a run's start by the clock would fail on a busy machine, where
    // a 1 ms timer ticks every few tens of ms.)
    page.setTimerSpeedSlots(1);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 300, BusyMachineWait);
}

void TestLoading::completionPane()
{
    Loading page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.flushLabelSlots(QStringLiteral("正在安装..."));
    QCOMPARE(child<QLabel>(&page, "label_msg")->text(), QStringLiteral("正在安装..."));

    page.showInstallSuccess();
    const Panes panes(&page);
    QVERIFY(!panes.progress && panes.completion && !panes.failure);
    for (const char *name : { "label_msg", "progressBar", "label" })
        QVERIFY(child<QWidget>(&page, name)->isHidden());
    QCOMPARE(child<QPushButton>(&page, "pushButton")->size(), QSize(155, 49));
}

void TestLoading::failurePane()
{
    Loading page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy running(&page, &Loading::tavioisRunning);
    QSignalSpy retry(&page, &Loading::reTry);
    QSignalSpy close(&page, &Loading::closeUI);

    page.tavioisRunningSlots();
    QCOMPARE(running.count(), 1);
    Panes panes(&page);
    QVERIFY(!panes.progress && !panes.completion && panes.failure);

    auto *tryButton = child<QPushButton>(&page, "pushButton_try");
    auto *closeButton = child<QPushButton>(&page, "pushButton_close");
    QCOMPARE(tryButton->text(), QStringLiteral("重试"));
    QCOMPARE(closeButton->text(), QStringLiteral("关闭"));
    QCOMPARE(tryButton->size(), QSize(128, 45));

    QTest::mouseClick(closeButton, Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(retry.count(), 0);

    QTest::mouseClick(tryButton, Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    panes = Panes(&page);
    QVERIFY(!panes.completion && !panes.failure);
}

void TestLoading::escapeKeepsThePage()
{
    QWidget window;
    auto *page = new Loading(&window);
    page->setParent(&window, Qt::Widget);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(page->isVisible());
}

void TestLoading::startLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("existing");
    QTest::newRow("existing folder") << QStringLiteral("C:\\Program Files (x86)\\CorvaneLite") << true;
    QTest::newRow("missing parents") << QStringLiteral("D:/Apps/直播 工具\\CorvaneLite") << false;
}

void TestLoading::startLoad()
{
    QFETCH(QString, path);
    QFETCH(bool, existing);
    if (existing)
        writeFile(path + QStringLiteral("\\keep.txt"), "kept");

    Loading page;
    page.show();
    page.setNeedUnInstall(false);
    page.startLoad(path);
    QVERIFY(page.isRunning());
    QVERIFY(QFileInfo(host(path)).isDir());
    if (existing)
        QCOMPARE(readFile(path + QStringLiteral("\\keep.txt")), QByteArray("kept"));
    QVERIFY(log().contains("installPath = " + path.toUtf8()));
    QVERIFY(Panes(&page).progress);

    QVERIFY(waitForRunEnd(&page));
    QVERIFY(!page.isRunning());
}

void TestLoading::uncreatableFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("file in its place") << QStringLiteral("D:\\Apps\\CorvaneLite");
    QTest::newRow("file as a parent") << QStringLiteral("D:\\Apps\\CorvaneLite\\sub");
}

void TestLoading::uncreatableFolder()
{
    QFETCH(QString, path);
    writeFile(QStringLiteral("D:\\Apps\\CorvaneLite"), "not a folder");

    Loading page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.startLoad(path);

    const Panes panes(&page);
    QVERIFY(!panes.progress && !panes.completion && panes.failure);
    QVERIFY(!page.isRunning());
    QVERIFY(log().contains("installDir.mkdir fail"));
    QVERIFY(!log().contains("installPath = "));
}

// Holds up the end of every worker thread that writes a debug line while it
// lives: the thread has left its event loop but does not count as finished
// for another 300 ms.
class SlowThreadEnd
{
public:
    SlowThreadEnd()
        : m_capture([](const QString &) {
            QThread *thread = QThread::currentThread();
            if (thread != qApp->thread() && !thread->property("slowEnd").toBool()) {
                thread->setProperty("slowEnd", true);
                QObject::connect(thread, &QThread::finished, thread, [] { QThread::msleep(300); }, Qt::DirectConnection);
            }
        })
    {
    }

private:
    DebugCapture m_capture;
};

// Retry comes while the failed run's thread is still finishing. Starting a
// thread that has not finished yet does nothing, and the bar would hang.
void TestLoading::retryWhileThreadIsFinishing()
{
    SlowThreadEnd slowThreadEnd;
    const QString path = QStringLiteral("D:\\busy\\CorvaneLite");
    // A file where the archive has a folder makes the extraction fail.
    writeFile(path + QStringLiteral("\\bin"), "in the way");

    Loading page;
    page.show();
    QSignalSpy success(&page, &Loading::installSuccess);
    int failures = 0;
    connect(&page, &Loading::installFailed, this, [&](InstallOutcome cause) {
        QCOMPARE(cause, InstallOutcome::FolderNotCreatable);
        if (++failures == 1)
            page.startLoad(QStringLiteral("D:\\retry\\CorvaneLite"));
    });

    page.startLoad(path);
    QVERIFY(success.wait(30000));
    QCOMPARE(failures, 1);
    QVERIFY(waitForRunEnd(&page));
}

// A second start while the worker is busy is turned away at once (waiting
// for the busy thread would hold the window for good); the run that is
// going ends as it would have.
void TestLoading::startLoadWhileRunning()
{
    const QString first = QStringLiteral("D:\\First\\CorvaneLite");
    const QString second = QStringLiteral("D:\\Second\\CorvaneLite");
    DebugCapture debug;
    Loading page;
    page.startLoad(first);
    QVERIFY(page.isRunning());

    page.startLoad(second);
    QCOMPARE(debug.containing(QStringLiteral("a run is going")).size(), 1);
    QVERIFY(!exists(second));
    QVERIFY(waitForRunEnd(&page));
    QVERIFY(exists(first + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
    QVERIFY(!exists(second));
    QVERIFY(!log().contains("installPath = " + second.toUtf8()));
}

// The page's destructor must not cut a running thread off.
void TestLoading::destroyedDuringRun()
{
    const QString path = QStringLiteral("D:\\Apps\\CorvaneLite");
    auto page = std::make_unique<Loading>();
    page->startLoad(path);
    QVERIFY(page->isRunning());
    page.reset();
    QVERIFY(exists(path + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
}

void TestLoading::runButton_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder"); // the install folder as Windows stores it

    QTest::newRow("slashes") << QStringLiteral("D:/Apps/CorvaneLite") << QStringLiteral("D:\\Apps\\CorvaneLite");
    QTest::newRow("spaces and Chinese") << QStringLiteral("C:\\Program Files (x86)\\直播 工具\\CorvaneLite")
                                        << QStringLiteral("C:\\Program Files (x86)\\直播 工具\\CorvaneLite");
}

void TestLoading::runButton()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    installStandIn(path);
    DebugCapture debug;

    Loading page;
    completeInstallation(page, path);
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy close(&page, &Loading::closeUI);

    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    QCOMPARE(close.count(), 1);

    const QString program = folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    const QString programFolder = folder + QStringLiteral("\\bin\\32bit");
    const struct {
        QString link, target, workingFolder;
    } expected[] = {
        { StartMenuLink, program, programFolder },
        { StartMenuUninstallLink, folder + QStringLiteral("\\CorvaneLiteUninstall.exe"), folder },
        { desktopLink(), program, programFolder },
    };
    for (const auto &link : expected) {
        const ShortcutInfo info = readShortcut(link.link);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        // Wine's shell keeps a link's target in the ANSI code page only.
        const bool ansiOnly = !info.workingFolderRead && QString::fromLocal8Bit(link.target.toLocal8Bit()) != link.target;
        if (!ansiOnly)
            QCOMPARE(info.target, link.target);
        if (info.workingFolderRead)
            QCOMPARE(info.workingFolder, link.workingFolder);
    }

    // The stand-in records its working folder.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_standInFolder.filePath("started.log")),
                              QDir::toNativeSeparators(host(programFolder)).toUtf8() + '\n', BusyMachineWait);
    QVERIFY(log().isEmpty());

    // The debug output tells how the product was started; here, without a
    // desktop shell, by the installer itself.
    const int fromShell = debug.containing(QStringLiteral("started from the desktop shell")).size();
    const int directly = debug.containing(QStringLiteral("started directly")).size();
    QCOMPARE(fromShell + directly, 1);
    if (Platform::isEmulated())
        QCOMPARE(directly, 1);
}

// After a reinstallation elsewhere every shortcut follows the new folder,
// the Start menu's too: the earlier ones point into a folder that is gone.
void TestLoading::secondPressRewritesShortcuts()
{
    const QString first = QStringLiteral("D:\\First\\CorvaneLite");
    const QString second = QStringLiteral("D:\\Second\\CorvaneLite");
    installStandIn(first);
    installStandIn(second);
    // Windows takes a shortcut whose target is gone for a missing one.
    writeFile(second + QStringLiteral("\\CorvaneLiteUninstall.exe"));

    for (const QString &path : { first, second }) {
        Loading page;
        completeInstallation(page, path);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    }

    QCOMPARE(readShortcut(StartMenuLink).target, second + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"));
    QCOMPARE(readShortcut(StartMenuUninstallLink).target, second + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    QCOMPARE(readShortcut(desktopLink()).target, second + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"));
}

void TestLoading::redirectedShellFolders_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("folder"); // the value as the shell expands it
    QTest::addColumn<QStringList>("shortcuts");
    QTest::addColumn<QString>("usualPlace"); // where nothing may appear

    const QString shellFolders = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
    QTest::newRow("desktop in a synced folder")
        << QStringLiteral("HKEY_CURRENT_USER") + shellFolders << QStringLiteral("Desktop")
        << QStringLiteral("%UserProfile%\\OneDrive\\桌面") << QStringLiteral("C:\\Users\\tester\\OneDrive\\桌面")
        << QStringList{ QStringLiteral("C:\\Users\\tester\\OneDrive\\桌面\\Corvane精简版.lnk") }
        << QStringLiteral("C:\\Users\\tester\\Desktop\\Corvane精简版.lnk");
    QTest::newRow("Start menu on another drive")
        << QStringLiteral("HKEY_LOCAL_MACHINE") + shellFolders << QStringLiteral("Common Programs")
        << QStringLiteral("E:\\Shared\\Start Menu\\Programs") << QStringLiteral("E:\\Shared\\Start Menu\\Programs")
        << QStringList{ QStringLiteral("E:\\Shared\\Start Menu\\Programs\\CorvaneLite\\Corvane精简版.lnk"),
                        QStringLiteral("E:\\Shared\\Start Menu\\Programs\\CorvaneLite\\Corvane精简版卸载程序.lnk") }
        << StartMenu;
}

// Windows keeps each user's real folders in "User Shell Folders"; a desktop
// moved there is where the user looks for the shortcut, and where the
// removal of this installation must find it again.
void TestLoading::redirectedShellFolders()
{
    QFETCH(QString, key);
    QFETCH(QString, valueName);
    QFETCH(QString, value);
    QFETCH(QString, folder);
    QFETCH(QStringList, shortcuts);
    QFETCH(QString, usualPlace);
    if (!Platform::isEmulated())
        QSKIP("The shell reads these values as REG_EXPAND_SZ, which the registry access here does not write");

    RegistryKey(key).setValue(valueName, value);
    QVERIFY(QDir().mkpath(host(folder)));
    const QString path = QStringLiteral("D:\\Apps\\CorvaneLite");
    installStandIn(path);

    Loading page;
    completeInstallation(page, path);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    for (const QString &shortcut : shortcuts) {
        const ShortcutInfo info = readShortcut(shortcut);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY2(info.target.startsWith(path + QLatin1Char('\\')), qPrintable(info.target));
    }
    QVERIFY(!exists(usualPlace));

    RegistryKey(Product::UninstallKey).setValue(QStringLiteral("UninstallString"), path + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    runUnInstall([](bool) {});
    for (const QString &shortcut : shortcuts)
        QVERIFY2(!exists(shortcut), qPrintable(shortcut));
}

void TestLoading::runButtonFailures_data()
{
    QTest::addColumn<QString>("blocked"); // a folder replaced by a file; a link's place taken by a folder
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<bool>("startMenuWritten");
    QTest::addColumn<bool>("desktopWritten");

    QTest::newRow("Start menu") << QStringLiteral("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs")
                                << QStringList{ "create StartMenuFileDir error!", "D:\\Apps\\CorvaneLite",
                                                "create StartMenuFile error!", "create StartMenuFile error!" }
                                << false << true;
    QTest::newRow("desktop") << QStringLiteral("%DESKTOP LINK%") << QStringList{ "Create desktop shortcut error!" }
                             << true << false;
}

void TestLoading::runButtonFailures()
{
    QFETCH(QString, blocked);
    QFETCH(QStringList, logged);
    QFETCH(bool, startMenuWritten);
    QFETCH(bool, desktopWritten);

    const QString path = QStringLiteral("D:\\Apps\\CorvaneLite");
    installStandIn(path);
    // On a real computer the blocked folder is the system's own: it comes
    // back for the next case however this one ends.
    const bool blocksFolder = blocked != QLatin1String("%DESKTOP LINK%");
    const auto restore = qScopeGuard([&] {
        if (blocksFolder && QFile::remove(host(blocked)))
            QDir().mkpath(host(blocked));
        else if (!blocksFolder)
            QDir().rmdir(host(desktopLink()));
    });
    if (blocksFolder) {
        QVERIFY(QDir(host(blocked)).removeRecursively());
        writeFile(blocked, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(host(desktopLink())));
    }

    Loading page;
    completeInstallation(page, path);
    QSignalSpy close(&page, &Loading::closeUI);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    QCOMPARE(close.count(), 1);

    // The log's lines name the failures in the order they happened.
    QStringList lines = QString::fromUtf8(log()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), logged.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(logged.at(i)), qPrintable(lines.at(i)));

    // Read as shortcuts: on Windows QFileInfo looks at a link's target.
    QCOMPARE(readShortcut(StartMenuLink).error.isEmpty(), startMenuWritten);
    QCOMPARE(readShortcut(StartMenuUninstallLink).error.isEmpty(), startMenuWritten);
    QCOMPARE(readShortcut(desktopLink()).error.isEmpty(), desktopWritten);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_standInFolder.filePath("started.log")), BusyMachineWait);
}

void TestLoading::productCannotStart()
{
    DebugCapture debug;
    Loading page;
    page.setInstallPath(QStringLiteral("D:\\Missing\\CorvaneLite"));
    page.showInstallSuccess();
    page.show();
    QSignalSpy close(&page, &Loading::closeUI);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    // The installation wrote the shortcuts; the run button only starts the product.
    QVERIFY(!exists(desktopLink()));
    // Only the debug output tells; the error code of a failed start is 0.
    QTRY_VERIFY(debug.contains(QStringLiteral("product process error 0")));
}

TAVIO_TEST_MAIN(TestLoading)
#include "tst_loading.moc"
