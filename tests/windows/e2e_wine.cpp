// A whole installation through the installer's window on a real 64-bit
// Windows computer (Wine's, in the Windows lane, with the 32-bit build): the
// payload into the folder the 32-bit installer offers, its runtime installer
// and the product started.
// The installation stays in place for the checks from outside
// (check-windows-install), which read it with other programs.

#include "InstallerWindow.h"
#include "TestMain.h"
#include "TestTree.h"

#include "globalinclude.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Folder = QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");

} // namespace

class TestEndToEndWine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void install();

private:
    QStringList standInLog() const;

    QTemporaryDir m_scratch;
    std::unique_ptr<TestTree::FreshComputer> m_computer;
};

void TestEndToEndWine::initTestCase()
{
    // The run button closes the window; the test goes on after it.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_scratch.isValid());
    m_computer = TestTree::newSystemRoot(); // no earlier installation
    qputenv("TAVIO_STANDIN_LOG", QDir::toNativeSeparators(m_scratch.filePath(QStringLiteral("standin.log"))).toLocal8Bit());
}

QStringList TestEndToEndWine::standInLog() const
{
    return TestTree::standInRuns(m_scratch.filePath(QStringLiteral("standin.log")));
}

void TestEndToEndWine::install()
{
    {
        Installer installer;
        QVERIFY(installer.exposed);
        // What the 32-bit installer offers on 64-bit Windows.
        QCOMPARE(installer.pathField(), Folder);
        installer.pressInstall();
        QVERIFY(installer.waitForCompletionPane());
        installer.pressRun();
        QVERIFY(installer.window.isHidden());
        QSignalSpy ended(installer.progress, &Loading::runEnded);
        QVERIFY(!installer.progress->isRunning() || ended.wait(30000));
    }

    QCOMPARE(TestTree::snapshot(Folder).size(), 326 + 1); // the payload and the installation's manifest
    const QString program = Folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    QCOMPARE(RegistryKey(Product::UninstallKey).value(QStringLiteral("DisplayIcon")), QLatin1Char('"') + program + QLatin1Char('"'));

    // The fonts copied and recorded where Windows loads them at sign-in.
    const RegistryKey fonts(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"));
    QCOMPARE(fonts.value(QStringLiteral("DejaVu Sans (TrueType)")), QStringLiteral("CorvaneSans-Regular.ttf"));
    QVERIFY(QFileInfo::exists(systemEnvironmentValue(QStringLiteral("WINDIR")) + QStringLiteral("\\Fonts\\CorvaneSans-Regular.ttf")));

    // The runtime installer quietly, a copy of the payload's in a folder of
    // the administrators', then the product in its own folder, both really
    // started.
    QTRY_COMPARE_WITH_TIMEOUT(standInLog().size(), 2, 30000);
    QVERIFY2(TestTree::ranRuntimeInstallerCopy(standInLog().constFirst()), qPrintable(standInLog().constFirst()));
    QCOMPARE(standInLog().constLast(), Folder + QStringLiteral("\\bin\\32bit"));
}

TAVIO_TEST_MAIN(TestEndToEndWine)
#include "e2e_wine.moc"
