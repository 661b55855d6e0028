// Installations that cannot succeed, on the real states that make them fail:
// a full disk, a read-only medium, a file where a folder goes, a registry
// that takes no write, a product file held by a running program. Each says
// why in the installer's window, logs it, reports nothing as success, keeps
// an earlier installation when the checks before the run failed, and
// installs completely once the cause is gone.

#include "InstallerWindow.h"
#include "NoticeAnswerer.h"
#include "ReadOnlyBind.h"
#include "SmallVolume.h"
#include "TestMain.h"
#include "TestTree.h"

#include "globalinclude.h"
#include "notices/MsgTipFailure.h"
#include "notices/MsgTipInstalled.h"
#include "notices/MsgTipRunning.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace TestTree;

namespace {

const QString EarlierFolder = QStringLiteral("D:\\Old\\CorvaneLite");

enum class Cause {
    FullDisk,
    ReadOnlyMedium,
    FileForInstallFolder,
    ReadOnlyRegistry,
    FileForProductFolder,
    ProductFileHeld,
};

// Where a run ends when it cannot succeed: turned away by the checks on the
// options page, or stopped on the progress page with the failure pane.
enum class Stage { Checks, Run };

QString logText()
{
    return QString::fromUtf8(readFile(systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\TavioInstall.log")));
}

QString uninstallString()
{
    return RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"));
}

// A program of this machine running under a product file's name, holding
// the file as Windows holds a running program's: it cannot be rewritten.
class HeldFile
{
public:
    explicit HeldFile(const QString &windowsPath)
    {
        const QString path = host(windowsPath);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path))
            return;
        m_process.start(path, { QStringLiteral("600") });
        m_process.waitForStarted(10000);
    }
    ~HeldFile() { release(); }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    void release()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// One cause of failure, made real on the computer, and gone again on request.
class FailureState
{
public:
    virtual ~FailureState() = default;
    // Empty when made; else why the state cannot be made here.
    virtual QString make() = 0;
    virtual void remove() = 0;
};

// Drive E: as a small volume of its own, with room for the payload and the
// margin the installer keeps, then made full or read-only.
class SmallDrive : public FailureState
{
public:
    QString make() override
    {
        const QString drive = host(QStringLiteral("E:\\"));
        QDir().mkpath(drive);
        m_volume = std::make_unique<SmallVolume>(48 * 1024 * 1024, drive);
        if (!m_volume->isMounted())
            return m_volume->reason();
        return spoil() ? QString() : QStringLiteral("cannot spoil the volume: ") + m_volume->reason();
    }

protected:
    virtual bool spoil() = 0;

    std::unique_ptr<SmallVolume> m_volume;
};

class FullDisk : public SmallDrive
{
public:
    void remove() override { QFile::remove(m_volume->filePath(QStringLiteral("filler"))); }

protected:
    bool spoil() override { return m_volume->fill(); }
};

class ReadOnlyMedium : public SmallDrive
{
public:
    void remove() override { m_volume->remountWritable(); }

protected:
    bool spoil() override { return m_volume->remountReadOnly(); }
};

class FileInTheWay : public FailureState
{
public:
    explicit FileInTheWay(const QString &path)
        : m_path(path)
    {
    }
    QString make() override
    {
        writeFile(m_path, "the user's");
        return QString();
    }
    void remove() override { QFile::remove(host(m_path)); }

private:
    QString m_path;
};

class ReadOnlyRegistry : public FailureState
{
public:
    QString make() override
    {
        m_bind = std::make_unique<ReadOnlyBind>(Platform::systemRoot() + QStringLiteral("/registry.ini"));
        return m_bind->isBound() ? QString() : m_bind->reason();
    }
    void remove() override { m_bind->release(); }

private:
    std::unique_ptr<ReadOnlyBind> m_bind;
};

class ProductFileHeld : public FailureState
{
public:
    explicit ProductFileHeld(const QString &folder)
        : m_path(folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"))
    {
    }
    QString make() override
    {
        m_held = std::make_unique<HeldFile>(m_path);
        return m_held->isRunning() ? QString() : QStringLiteral("cannot run a copy of sleep");
    }
    // No installation recorded the file, so the installer leaves it to its
    // owner, who ends the program and takes it away.
    void remove() override
    {
        m_held->release();
        QFile::remove(host(m_path));
    }

private:
    QString m_path;
    std::unique_ptr<HeldFile> m_held;
};

std::unique_ptr<FailureState> failureState(Cause cause, const QString &folder)
{
    switch (cause) {
    case Cause::FullDisk:
        return std::make_unique<FullDisk>();
    case Cause::ReadOnlyMedium:
        return std::make_unique<ReadOnlyMedium>();
    case Cause::FileForInstallFolder:
        return std::make_unique<FileInTheWay>(folder.left(folder.lastIndexOf(QLatin1Char('\\'))));
    case Cause::ReadOnlyRegistry:
        return std::make_unique<ReadOnlyRegistry>();
    case Cause::FileForProductFolder:
        return std::make_unique<FileInTheWay>(folder + QStringLiteral("\\bin"));
    case Cause::ProductFileHeld:
        return std::make_unique<ProductFileHeld>(folder);
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Cause)
Q_DECLARE_METATYPE(Stage)

class TestFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failureAndRetry_data();
    void failureAndRetry();
    void busyRuntimeInstallerIsLeftRunning();

private:
    // A whole installation into the folder from the install button on,
    // letting an earlier installation elsewhere go when asked.
    bool installInto(Installer &installer, const QString &folder);
    void verifyInstalledIn(const QString &folder);

    QTemporaryDir m_scratch;
    std::unique_ptr<FreshComputer> m_root;
};

void TestFailures::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_scratch.isValid());
    qputenv("TAVIO_STANDIN_LOG", QFile::encodeName(m_scratch.filePath(QStringLiteral("standin.log"))));
    Platform::prepareEnvironment();
}

void TestFailures::init()
{
    m_root = newSystemRoot();
}

void TestFailures::cleanup()
{
    m_root.reset();
}

bool TestFailures::installInto(Installer &installer, const QString &folder)
{
    NoticeAnswerer answerer(child<MsgTipInstalled>(installer.options, "MsgTipInstalled"),
                            QStringLiteral("pushButton_uninstall"));
    installer.typePath(folder);
    installer.pressInstall();
    if (!installer.waitForCompletionPane())
        return false;
    QSignalSpy ended(installer.progress, &Loading::runEnded);
    return !installer.progress->isRunning() || ended.wait(30000);
}

void TestFailures::verifyInstalledIn(const QString &folder)
{
    QCOMPARE(snapshot(folder).size(), 326 + 1); // the payload and the manifest
    QCOMPARE(uninstallString(), QLatin1Char('"') + folder + QStringLiteral("\\CorvaneLiteUninstall.exe\""));
}

void TestFailures::failureAndRetry_data()
{
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<InstallOutcome>("outcome"); // InUse: the notice that files are in use
    QTest::addColumn<QString>("logged");

    QTest::newRow("full disk") << Cause::FullDisk << QStringLiteral("E:\\CorvaneLite") << Stage::Checks
                               << InstallOutcome::NoSpace << QStringLiteral("check failed: E:\\CorvaneLite: ");
    QTest::newRow("read-only medium") << Cause::ReadOnlyMedium << QStringLiteral("E:\\CorvaneLite") << Stage::Checks
                                      << InstallOutcome::NoAccess << QStringLiteral("check failed: E:\\: ");
    QTest::newRow("file for the folder's parent")
        << Cause::FileForInstallFolder << QStringLiteral("D:\\Apps\\CorvaneLite") << Stage::Checks
        << InstallOutcome::FolderNotCreatable << QStringLiteral("check failed: D:\\Apps: not a folder");
    QTest::newRow("read-only registry") << Cause::ReadOnlyRegistry << QStringLiteral("D:\\Apps\\CorvaneLite")
                                        << Stage::Checks << InstallOutcome::RegistrationFailed
                                        << QStringLiteral("check failed: ") + Product::UninstallKey;
    QTest::newRow("file for a product folder")
        << Cause::FileForProductFolder << QStringLiteral("D:\\Apps\\CorvaneLite") << Stage::Run
        << InstallOutcome::FolderNotCreatable << QStringLiteral("cannot move into place: bin/ D:\\Apps\\CorvaneLite\\bin");
    QTest::newRow("product file held") << Cause::ProductFileHeld << QStringLiteral("D:\\Apps\\CorvaneLite")
                                       << Stage::Run << InstallOutcome::InUse
                                       << QStringLiteral("cannot move into place: bin/32bit/CorvaneLite32.exe "
                                                         "D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe");
}

void TestFailures::failureAndRetry()
{
    QFETCH(Cause, cause);
    QFETCH(QString, folder);
    QFETCH(Stage, stage);
    QFETCH(InstallOutcome, outcome);
    QFETCH(QString, logged);

    Installer installer;
    QVERIFY(installer.exposed);
    QVERIFY(installInto(installer, EarlierFolder));
    const QMap<QString, QString> earlier = snapshot(EarlierFolder);
    installer.window.hide();

    const std::unique_ptr<FailureState> state = failureState(cause, folder);
    const QString unmade = state->make();
    if (!unmade.isEmpty())
        QSKIP(qPrintable(unmade));

    Installer second;
    auto *failure = child<MsgTipFailure>(&second.window);
    auto *running = child<MsgTipRunning>(&second.window);
    NoticeAnswerer removal(child<MsgTipInstalled>(second.options, "MsgTipInstalled"), QStringLiteral("pushButton_uninstall"));
    QSignalSpy succeeded(second.progress, &Loading::installSuccess);
    QSignalSpy ended(second.progress, &Loading::runEnded);
    second.typePath(folder);
    second.pressInstall();

    // The notice that says why, over the page the run stopped on.
    QDialog *notice = outcome == InstallOutcome::InUse ? static_cast<QDialog *>(running) : failure;
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
    if (outcome != InstallOutcome::InUse)
        QCOMPARE(child<QLabel>(failure, "label")->text(), MsgTipFailure::text(outcome));
    QVERIFY(stage == Stage::Run || ended.isEmpty());
    QVERIFY(!second.progress->isRunning() || ended.wait(30000));
    QCOMPARE(succeeded.count(), 0);
    // Whether the run was turned away or failed after writing the new
    // installation beside its folder, the earlier one is as it was.
    QCOMPARE(snapshot(EarlierFolder), earlier);
    QCOMPARE(uninstallString(), QLatin1Char('"') + EarlierFolder + QStringLiteral("\\CorvaneLiteUninstall.exe\""));
    if (stage == Stage::Checks) {
        QCOMPARE(second.currentPage(), second.options);
        QCOMPARE(removal.timesShown, 0);
    } else {
        QCOMPARE(second.currentPage(), second.progress);
        QVERIFY(child<QWidget>(second.progress, "widget_failure")->isVisible());
    }
    QVERIFY2(logText().contains(logged), qPrintable(logText().right(600)));

    // The user deals with the cause and tries again.
    QTest::mouseClick(child<QPushButton>(notice, "pushButton_yes"), Qt::LeftButton);
    state->remove();
    if (stage == Stage::Run)
        QTest::mouseClick(child<QPushButton>(second.progress, "pushButton_try"), Qt::LeftButton);
    QCOMPARE(second.currentPage(), second.options);
    QVERIFY(installInto(second, folder));
    verifyInstalledIn(folder);
}

// A second installation into the same folder while the first one's runtime
// installer still runs: that file cannot be rewritten and need not be.
void TestFailures::busyRuntimeInstallerIsLeftRunning()
{
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    {
        Installer installer;
        QVERIFY(installInto(installer, folder));
    }
    HeldFile runtimeInstaller(folder + QStringLiteral("\\vc_redist.x86.exe"));
    QVERIFY(runtimeInstaller.isRunning());

    Installer again;
    QVERIFY(installInto(again, folder));
    verifyInstalledIn(folder);
    QVERIFY(runtimeInstaller.isRunning());
}

TAVIO_TEST_MAIN(TestFailures)
#include "tst_failures.moc"
