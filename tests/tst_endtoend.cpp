// Whole installations as a person makes them: the installer's window, its
// real buttons and notices, and what ends up on the computer.

#include "InstallerWindow.h"
#include "NoticeAnswerer.h"
#include "ShortcutReader.h"
#include "TestMain.h"
#include "TestTree.h"

#include "app/TavioInstall.h"
#include "globalinclude.h"
#include "install/Loading.h"
#include "notices/MsgTipInstalled.h"
#include "notices/MsgTipRunning.h"
#include "options/OneStepInstall.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestTree;

namespace {

const QString DefaultFolder = QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");
const QStringList Fonts = {
    QStringLiteral("CorvaneMono-Bold.ttf"),  QStringLiteral("CorvaneMono-Regular.ttf"),
    QStringLiteral("CorvaneSans-Bold.ttf"),  QStringLiteral("CorvaneSans-Regular.ttf"),
    QStringLiteral("CorvaneSerif-Bold.ttf"), QStringLiteral("CorvaneSerif-Regular.ttf"),
};

// Where the shell keeps the desktop.
QString desktopShortcut()
{
    return Product::desktopShortcut().text();
}

// What "nothing written" watches: the whole emulated computer, or on a real
// one the places an installation writes to.
QMap<QString, QString> computerState()
{
    if (Platform::isEmulated())
        return snapshot(Platform::systemRoot());
    QMap<QString, QString> state = snapshot(QStringLiteral("C:\\Program Files (x86)"));
    state.insert(QStringLiteral("uninstall entry"), RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")));
    state.insert(QStringLiteral("desktop"), exists(desktopShortcut()) ? QStringLiteral("shortcut") : QString());
    state.insert(QStringLiteral("log"), QString::fromUtf8(readFile(systemEnvironmentValue(QStringLiteral("APPDATA"))
                                                                   + QStringLiteral("\\TavioInstall.log"))));
    return state;
}

QString windowsForm(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void install();
    void replaceEarlierInstallation();
    void virtualCameraUnregisteredFromACopy();
    void productRunning();

private:
    // A whole installation into the folder, from the install button to the
    // run button; the notice about an earlier installation elsewhere, when
    // expected, is answered with "remove it".
    void installInto(const QString &folder, bool noticeExpected);
    void verifyInstalledIn(const QString &folder);
    QStringList standInLog() const;

    QTemporaryDir m_scratch;
    std::unique_ptr<FreshComputer> m_root;
};

void TestEndToEnd::initTestCase()
{
    // The run button closes the window; the test goes on after it.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_scratch.isValid());

    // The running probe's key lives in the temporary folder: a private one
    // keeps other tests' "running products" out of this one.
    QVERIFY(QDir().mkpath(m_scratch.filePath(QStringLiteral("tmp"))));
    qputenv("TMPDIR", QFile::encodeName(m_scratch.filePath(QStringLiteral("tmp"))));

    Platform::prepareEnvironment();
}

void TestEndToEnd::init()
{
    m_root = newSystemRoot();
    // Replacing an installation unregisters its virtual camera with
    // regsvr32: the emulated computer's records the call instead, and what
    // the library it was given holds.
    if (Platform::isEmulated())
        QVERIFY(putSystemProgram(QStringLiteral("regsvr32"),
                                 "#!/bin/sh\n"
                                 "library=$(printf %s \"$1\" | tr '\\\\' /)\n"
                                 "printf 'regsvr32 %s [%s]\\n' \"$*\" \"$(cat \"$library\")\" >> \"$TAVIO_STANDIN_LOG\"\n"));
    qputenv("TAVIO_STANDIN_LOG", QFile::encodeName(m_scratch.filePath(QStringLiteral("standin.log"))));
    QFile::remove(m_scratch.filePath(QStringLiteral("standin.log")));
}

void TestEndToEnd::cleanup()
{
    m_root.reset();
}

QStringList TestEndToEnd::standInLog() const
{
    return standInRuns(m_scratch.filePath(QStringLiteral("standin.log")));
}

void TestEndToEnd::installInto(const QString &folder, bool noticeExpected)
{
    Installer installer;
    QVERIFY(installer.exposed);
    NoticeAnswerer answerer(child<MsgTipInstalled>(installer.options, "MsgTipInstalled"),
                            QStringLiteral("pushButton_uninstall"));

    if (folder != installer.pathField())
        installer.typePath(folder);
    installer.pressInstall();
    QCOMPARE(answerer.timesShown, noticeExpected ? 1 : 0);

    QVERIFY(installer.waitForCompletionPane());
    installer.pressRun();
    QVERIFY(installer.window.isHidden());
    QSignalSpy ended(installer.progress, &Loading::runEnded);
    QVERIFY(!installer.progress->isRunning() || ended.wait(30000));
}

void TestEndToEnd::verifyInstalledIn(const QString &folder)
{
    const QString program = windowsForm(folder) + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    const QString uninstaller = windowsForm(folder) + QStringLiteral("\\CorvaneLiteUninstall.exe");

    QCOMPARE(snapshot(folder).size(), 326 + 1); // the payload and the installation's manifest

    const RegistryKey uninstallEntry(Product::UninstallKey);
    QCOMPARE(uninstallEntry.value(QStringLiteral("UninstallString")), QLatin1Char('"') + uninstaller + QLatin1Char('"'));
    QCOMPARE(uninstallEntry.value(QStringLiteral("DisplayIcon")), QLatin1Char('"') + program + QLatin1Char('"'));
    QCOMPARE(uninstallEntry.value(QStringLiteral("DisplayVersion")), Product::Version);
    QCOMPARE(RegistryKey(QStringLiteral("HKEY_CLASSES_ROOT\\CorvaneLite\\shell\\open\\command")).value(QString()),
             QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1")));

    const QList<QPair<QString, QString>> shortcuts = {
        { Product::startMenuShortcut().text(), program },
        { Product::startMenuUninstallShortcut().text(), uninstaller },
        { desktopShortcut(), program },
    };
    for (const auto &shortcut : shortcuts) {
        const ShortcutInfo link = readShortcut(shortcut.first);
        QVERIFY2(link.error.isEmpty(), qPrintable(link.error));
        QCOMPARE(link.target, shortcut.second);
        if (link.workingFolderRead)
            QCOMPARE(link.workingFolder, shortcut.second.left(shortcut.second.lastIndexOf(QLatin1Char('\\'))));
    }

    for (const QString &font : Fonts)
        QVERIFY2(exists(QStringLiteral("C:\\Windows\\Fonts\\") + font), qPrintable(font));

    QVERIFY(readFile(systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\TavioInstall.log"))
                .contains("installPath = " + folder.toUtf8()));
    // The copies the runtime installer and the fonts came from are gone.
    QCOMPARE(QDir(m_scratch.filePath(QStringLiteral("tmp"))).entryList({ QStringLiteral("TavioInstall-*") }, QDir::Dirs),
             QStringList());
}

// The first installation on a new computer, into the folder the page offers.
void TestEndToEnd::install()
{
    installInto(DefaultFolder, false);
    verifyInstalledIn(DefaultFolder);

    // The runtime installer quietly, a copy of the payload's, then the
    // product in its own folder.
    QTRY_COMPARE_WITH_TIMEOUT(standInLog().size(), 2, BusyMachineWait);
    QVERIFY2(ranRuntimeInstallerCopy(standInLog().constFirst()), qPrintable(standInLog().constFirst()));
    QCOMPARE(standInLog().constLast(), host(DefaultFolder + QStringLiteral("\\bin\\32bit")));
    QVERIFY(exists(systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\Corvane\\vc_redist.x86.exe")));
}

// A second installation into another folder finds the first, the user lets
// it go, and only the new one is left.
void TestEndToEnd::replaceEarlierInstallation()
{
    const QString first = QStringLiteral("D:\\Apps\\CorvaneLite");
    const QString second = QStringLiteral("D:/Tools/CorvaneLite");
    installInto(first, false);
    verifyInstalledIn(first);

    // The page offers the first folder again; the user types the other one.
    installInto(second, true);
    verifyInstalledIn(second);
    QVERIFY(!exists(first));
    QVERIFY(!exists(QStringLiteral("D:\\Apps")));
}

// Replacing an installation unregisters the virtual camera the product
// registered, which lies in the installation folder.
void TestEndToEnd::virtualCameraUnregisteredFromACopy()
{
    if (!Platform::isEmulated())
        QSKIP("the emulated computer's regsvr32 records what it is given");
    const QString first = QStringLiteral("D:\\Apps\\CorvaneLite");
    installInto(first, false);
    writeFile(first + QStringLiteral("\\bin\\32bit\\CVNCam.dll"), "the virtual camera");
    installInto(QStringLiteral("D:\\Tools\\CorvaneLite"), true);

    // regsvr32 runs the library's code as an administrator: it loads a copy
    // in a folder of the administrators', not the file in a folder the user
    // may change, and the copy goes afterwards.
    QTRY_COMPARE(standInLog().filter(QStringLiteral("regsvr32 ")).size(), 1);
    const QString call = standInLog().filter(QStringLiteral("regsvr32 ")).constFirst();
    QVERIFY2(call.endsWith(QStringLiteral("\\CVNCam.dll /u /s [the virtual camera]")), qPrintable(call));
    QVERIFY2(!call.contains(first, Qt::CaseInsensitive), qPrintable(call));
    const QString copy = call.section(QLatin1Char(' '), 1, 1).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QVERIFY2(!QFileInfo::exists(QFileInfo(copy).path()), qPrintable(copy));
}

// With the product running the installer only says so, and writes nothing.
void TestEndToEnd::productRunning()
{
    QProcess product;
    product.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), Product::Name });
    QVERIFY(product.waitForReadyRead(30000));
    QCOMPARE(product.readAllStandardOutput().trimmed(), QByteArray("held"));

    Installer installer;
    const QMap<QString, QString> before = computerState();
    installer.pressInstall();
    auto *notice = child<MsgTipRunning>(&installer.window, "MsgTipRunning");
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QCOMPARE(installer.currentPage(), installer.options);
    QTest::mouseClick(child<QPushButton>(notice, "pushButton_yes"), Qt::LeftButton);
    QVERIFY(notice->isHidden());
    QVERIFY(installer.window.isVisible());

    product.kill();
    QVERIFY(product.waitForFinished(10000));
    QVERIFY(!installer.progress->isRunning());
    QCOMPARE(computerState(), before);
    QVERIFY(standInLog().isEmpty());
}

TAVIO_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
