#include "DebugCapture.h"
#include "TestMain.h"
#include "TestTree.h"

#include "globalinclude.h"
#include "manifest/InstallManifest.h"
#include "manifest/ManifestSeal.h"
#include "install/OffLineTask.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <memory>

using namespace TestTree;

namespace {

const QString AppData = QStringLiteral("C:\\Users\\tester\\AppData\\Roaming");
const QString InstallFolder = QStringLiteral("D:/Apps/CorvaneLite");
const QString FontsFolder = QStringLiteral("C:\\Windows\\Fonts");
const QString FontsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\CorvaneLite");
const int RunTimeout = 60000;

// What the progress page receives, as it receives it.
const QStringList RemovalSteps = { QStringLiteral("label 正在卸载..."), QStringLiteral("target 100") };
const QStringList ExtractionSteps = { QStringLiteral("label 正在安装..."), QStringLiteral("target 400"),
                                      QStringLiteral("label 正在安装Corvane...") };
const QStringList RegistrationSteps = {
    QStringLiteral("target 450"),
    QStringLiteral("speed 40"),
    QStringLiteral("label 正在安装Corvane所需的VC库..."),
    QStringLiteral("label 正在安装主播喜欢的字体..."),
    QStringLiteral("speed 1"),
    QStringLiteral("result true"),
};
const QString InUse = QStringLiteral("in use");

struct ArchiveEntry
{
    QString name;
    QByteArray content;
    QFileDevice::Permissions permissions;
};

// A ZIP archive made as on Unix, so that executable entries keep their mode.
bool writeArchive(const QString &path, const QList<ArchiveEntry> &entries)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ArchiveEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        info.setPermissions(entry.permissions ? entry.permissions
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        file.write(entry.content);
        file.close();
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// count entries: folders and small files, plus the given extra entries.
QList<ArchiveEntry> filler(int count)
{
    QList<ArchiveEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("data/%1").arg(i, 3, 10, QLatin1Char('0'));
        entries.append(i % 2 ? ArchiveEntry{ name + QLatin1Char('/'), {}, {} } : ArchiveEntry{ name, "x", {} });
    }
    return entries;
}

const QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther;

// The embedded test payload's runtime installer: a stand-in that records
// its runs (and with TAVIO_STANDIN_SLEEP set, stays busy for a while).
QByteArray runtimeInstallerStandIn()
{
    return standInProgram(QStringLiteral("vc_redist.x86.exe"));
}

// A run of the runtime installer from a copy of the payload's, in a folder
// of the administrators' own, which is gone once the run has ended (ended:
// it has; a program left running keeps it until the next restart on
// Windows).
bool ranFromPrivateCopy(const QString &record, bool ended = true)
{
    QString program;
    return ranRuntimeInstallerCopy(record, &program) && !(ended && QFileInfo::exists(QFileInfo(program).path()));
}

// The worker's signals as the progress page gets them: queued to the GUI
// thread, in the order of emission.
class PageRecord : public QObject
{
public:
    explicit PageRecord(OffLineTask *task)
    {
        connect(task, &OffLineTask::flushProcess, this, [this](int value) { add(QStringLiteral("target %1").arg(value)); });
        connect(task, &OffLineTask::tavioisRunning, this, [this] { add(InUse); });
        connect(task, &OffLineTask::installFailed, this,
                [this](InstallOutcome cause) { add(QStringLiteral("failed %1").arg(int(cause))); });
        connect(task, &OffLineTask::flushLabel, this, [this](const QString &text) { add(QStringLiteral("label ") + text); });
        connect(task, &OffLineTask::installReslut, this,
                [this](bool result) { add(QStringLiteral("result ") + (result ? "true" : "false")); });
        connect(task, &OffLineTask::setTimerSpeedSignal, this, [this](int speed) { add(QStringLiteral("speed %1").arg(speed)); });
    }

    bool ended() const
    {
        return !events.isEmpty() && (events.last() == InUse || events.last().startsWith(QLatin1String("result"))
                                    || events.last().startsWith(QLatin1String("failed")));
    }

    QStringList events;

private:
    void add(const QString &event)
    {
        QCOMPARE(thread(), QThread::currentThread());
        events << event;
    }
};

} // namespace

class TestOffLineTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void runSequence_data();
    void runSequence();
    void retryRunsEverythingAgain();
    void damagedPayload();
    void namesInLegacyCodePage();
    void reinstallationSealsOnlyWhatItMade_data();
    void reinstallationSealsOnlyWhatItMade();
    void shareFolderStaysInsideTheComputer();

    void registryValues_data();
    void registryValues();
    void secondInstallationOverwritesInPlace();
    void fontsAreCopiedAndRecorded();

    void runtimeInstaller_data();
    void runtimeInstaller();
    void slowRuntimeInstallerIsLeftRunning();
    void dataFolderCannotBeMade();
    void runtimeInstallerWithoutAppData();
    void fontsFolderThatIsALink();

private:
    // One run on the worker thread, as the page starts it; false when it does
    // not end in time.
    bool runOnce();
    QString archive(const QString &name, const QList<ArchiveEntry> &entries);
    QStringList standInLog() const;

    std::unique_ptr<DebugCapture> m_debug;
    std::unique_ptr<FreshComputer> m_system;
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<OffLineTask> m_task;
    std::unique_ptr<PageRecord> m_page;
};

void TestOffLineTask::initTestCase()
{
    m_debug = std::make_unique<DebugCapture>();
}

void TestOffLineTask::cleanupTestCase()
{
    m_debug.reset();
}

void TestOffLineTask::init()
{
    m_system = newSystemRoot();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    qputenv("APPDATA", AppData.toUtf8());
    QVERIFY(QDir().mkpath(host(AppData)));
    qputenv("TAVIO_STANDIN_LOG", m_scratch->filePath(QStringLiteral("standin.log")).toUtf8());
    m_debug->clear();

    // Set up as the progress page does it.
    m_thread = std::make_unique<QThread>();
    m_task = std::make_unique<OffLineTask>();
    m_task->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_task.get(), &OffLineTask::doWork);
    m_page = std::make_unique<PageRecord>(m_task.get());
    m_task->installPath = InstallFolder;
}

void TestOffLineTask::cleanup()
{
    m_thread->quit();
    QVERIFY(m_thread->wait(RunTimeout));
    m_thread.reset();
    m_page.reset();
    m_task.reset();
    m_system.reset();
    qunsetenv("TAVIO_STANDIN_SLEEP");
}

bool TestOffLineTask::runOnce()
{
    m_page->events.clear();
    m_thread->start();
    const bool ended = QTest::qWaitFor([this] { return m_page->ended(); }, RunTimeout);
    // The page quits the thread once the run has ended.
    m_thread->quit();
    return m_thread->wait(RunTimeout) && ended;
}

QString TestOffLineTask::archive(const QString &name, const QList<ArchiveEntry> &entries)
{
    const QString path = m_scratch->filePath(name);
    return writeArchive(path, entries) ? path : QString();
}

QStringList TestOffLineTask::standInLog() const
{
    return standInRuns(m_scratch->filePath(QStringLiteral("standin.log")));
}

void TestOffLineTask::runSequence_data()
{
    QTest::addColumn<bool>("needUnInstall");
    QTest::addColumn<QString>("earlierInstallation"); // recorded in the registry; none when empty
    QTest::addColumn<int>("fillerEntries");           // the embedded payload when 0
    QTest::addColumn<QString>("blockedFile");         // a folder in a file's place
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("debugLine");

    const QStringList complete = ExtractionSteps + RegistrationSteps;
    QTest::newRow("complete run") << false << QString() << 0 << QString() << complete << QString();
    QTest::newRow("removal with nothing recorded")
        << true << QString() << 0 << QString() << RemovalSteps + complete << QStringLiteral("uninstall error!");
    QTest::newRow("removal of a recorded installation")
        << true << QStringLiteral("C:\\Old\\CorvaneLite") << 0 << QString() << RemovalSteps + complete
        << QStringLiteral("uninstall succeed!");
    QTest::newRow("file in use") << false << QString() << 0 << QStringLiteral("CorvaneLiteUninstall.exe")
                                 << ExtractionSteps + QStringList{ InUse } << QString();
    // Complete is every entry written, however few there are.
    QTest::newRow("a few entries, no runtime installer, no fonts")
        << false << QString() << 5 << QString() << complete << QString();
}

void TestOffLineTask::runSequence()
{
    QFETCH(bool, needUnInstall);
    QFETCH(QString, earlierInstallation);
    QFETCH(int, fillerEntries);
    QFETCH(QString, blockedFile);
    QFETCH(QStringList, expected);
    QFETCH(QString, debugLine);

    if (!earlierInstallation.isEmpty()) {
        writeFile(earlierInstallation + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"));
        addRedegit(earlierInstallation);
    }
    if (fillerEntries > 0) {
        const QString fillerArchive = archive(QStringLiteral("filler.zip"), filler(fillerEntries));
        QVERIFY(!fillerArchive.isEmpty());
        m_task->setArchive(fillerArchive);
    }
    if (!blockedFile.isEmpty())
        QVERIFY(QDir().mkpath(host(InstallFolder + QLatin1Char('/') + blockedFile)));
    m_task->needUnInstall = needUnInstall;

    QVERIFY(runOnce());
    QCOMPARE(m_page->events, expected);

    if (!debugLine.isEmpty())
        QCOMPARE(m_debug->containing(debugLine).size(), 1);
    if (!earlierInstallation.isEmpty())
        QVERIFY(!exists(earlierInstallation + QStringLiteral("\\bin")));
    // Registered exactly when the run got that far.
    const bool installed = expected.last() == QLatin1String("result true");
    QCOMPARE(getOldInstallPath(), installed ? QStringLiteral("D:\\Apps\\CorvaneLite") : QString());
}

void TestOffLineTask::retryRunsEverythingAgain()
{
    const QString blocker = InstallFolder + QStringLiteral("/CorvaneLiteUninstall.exe");
    QVERIFY(QDir().mkpath(host(blocker)));
    m_task->needUnInstall = true;
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, RemovalSteps + ExtractionSteps + QStringList{ InUse });

    // The user frees the file and retries; the page starts the same thread again.
    QVERIFY(QDir(host(blocker)).removeRecursively());
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, RemovalSteps + ExtractionSteps + RegistrationSteps);
    // Only a run that puts its installation in place removes an earlier one.
    QCOMPARE(m_debug->containing(QStringLiteral("uninstall error!")).size(), 1);
    QCOMPARE(standInLog().size(), 1);
}

// An entry whose data does not match its checksum: the archive's directory
// reads fine, so the run starts, and stops at that entry with its cause.
void TestOffLineTask::damagedPayload()
{
    m_task->setArchive(QStringLiteral(":/testdata/archives/hostile/deflated-checksum-mismatch.zip"));
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + QStringList{ QStringLiteral("failed %1").arg(int(InstallOutcome::DamagedPayload)) });
    QCOMPARE(m_debug->containing(QStringLiteral("extraction failed: ")).size(), 1);
    // The line gives the reason, and names its source as the program's
    // sources know it, not as the build machine had it.
    const QByteArray log = readFile(AppData + QStringLiteral("\\TavioInstall.log"));
    const QRegularExpression failed(QStringLiteral(
        R"(\d\d:\d\d:\d\d install/InstallTransaction\.cpp \w+\(\):\d+  extraction failed: \S+ D:\\Apps\\\S+: damaged data\r?\n)"));
    QVERIFY2(failed.match(QString::fromUtf8(log)).hasMatch(), log.constData());
    QVERIFY(RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString")).isEmpty());

    // A sound installer into the same folder installs completely.
    m_task->setArchive(Product::Payload);
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);
}

// Older Windows zip tools write names in the system's code page, without
// the UTF-8 flag: GBK here, the product's code page.
void TestOffLineTask::namesInLegacyCodePage()
{
    m_task->setArchive(QStringLiteral(":/testdata/archives/sound/names-in-legacy-code-page.zip"));
    QVERIFY(runOnce());
    QVERIFY(exists(InstallFolder + QStringLiteral("/默认场景/场景一.json")));
    QVERIFY(exists(InstallFolder + QStringLiteral("/字体说明.txt")));
    const QStringList names = QDir(WindowsPath(InstallFolder).local()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(names.contains(QStringLiteral("默认场景")), qPrintable(names.join(QLatin1Char(' '))));
}

void TestOffLineTask::reinstallationSealsOnlyWhatItMade_data()
{
    QTest::addColumn<QString>("recordName"); // the file the user edits before the next run
    QTest::newRow("manifest edited") << InstallManifest::FileName;
    QTest::newRow("journal left") << InstallManifest::JournalName;
}

// A run takes in what the folder's manifest and a leftover journal record,
// and seals the result: an edit the user made there must not come out of it
// sealed, neither a file of theirs nor more levels of the folder's path.
void TestOffLineTask::reinstallationSealsOnlyWhatItMade()
{
    QFETCH(QString, recordName);
    const QString manifest = InstallFolder + QLatin1Char('/') + InstallManifest::FileName;
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);
    const QByteArray sealed = readFile(manifest);

    writeFile(InstallFolder + QStringLiteral("/notes.txt"), "mine");
    const QString record = InstallFolder + QLatin1Char('/') + recordName;
    writeFile(record, (recordName == InstallManifest::FileName ? sealed : QByteArray()) + "L 5\nF notes.txt\n");
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);

    const QByteArray resealed = readFile(manifest);
    QCOMPARE(resealed, sealed);
    QVERIFY(ManifestSeal::matches(resealed));
    QVERIFY(!exists(InstallFolder + QLatin1Char('/') + InstallManifest::JournalName));
}

// A share of the emulated network is a folder of the system root: the
// installer, run as root here, writes nothing onto this machine outside it.
void TestOffLineTask::shareFolderStaysInsideTheComputer()
{
    if (!Platform::isEmulated())
        QSKIP("a real computer's shares are its network's");
    const QString share = QStringLiteral("\\\\Server\\Share\\CorvaneLite");
    m_task->installPath = share;
    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);

    const QString local = m_system->filePath(QStringLiteral("unc/server/share/CorvaneLite"));
    QCOMPARE(host(share), local);
    QVERIFY(QFileInfo(local + QStringLiteral("/bin/32bit/CorvaneLite32.exe")).isFile());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/Server")) && !QFileInfo::exists(QStringLiteral("/server")));
    QCOMPARE(getOldInstallPath(), share);
}

void TestOffLineTask::registryValues_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");

    const QString program = QStringLiteral("D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe");
    const struct {
        const char *row;
        QString key;
        QString name;
        QString data;
    } values[] = {
        { "DisplayIcon", Product::UninstallKey, QStringLiteral("DisplayIcon"), QLatin1Char('"') + program + QLatin1Char('"') },
        { "DisplayName", Product::UninstallKey, QStringLiteral("DisplayName"), QStringLiteral("CorvaneLite") },
        { "DisplayVersion", Product::UninstallKey, QStringLiteral("DisplayVersion"), QStringLiteral("1.0.0") },
        { "CorvanePath", Product::UninstallKey, QStringLiteral("CorvanePath"), program },
        { "CorvaneInitPath", Product::UninstallKey, QStringLiteral("CorvaneInitPath"), program },
        { "Publisher", Product::UninstallKey, QStringLiteral("Publisher"), QStringLiteral("Corvane Studio") },
        { "UninstallString", Product::UninstallKey, QStringLiteral("UninstallString"),
          QStringLiteral("\"D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe\"") },
        { "DisplayVersionType", Product::UninstallKey, QStringLiteral("DisplayVersionType"), QStringLiteral("Release_") },
        { "protocol", ProtocolKey, QString(), QStringLiteral("CorvaneProtocol") },
        { "URL Protocol", ProtocolKey, QStringLiteral("URL Protocol"), program },
        { "DefaultIcon", ProtocolKey + QStringLiteral("\\DefaultIcon"), QString(), QString() },
        { "shell", ProtocolKey + QStringLiteral("\\shell"), QString(), QStringLiteral("open") },
        { "shell\\open", ProtocolKey + QStringLiteral("\\shell\\open"), QString(), QStringLiteral("open") },
        { "shell\\open\\command", ProtocolKey + QStringLiteral("\\shell\\open\\command"), QString(),
          QLatin1Char('"') + program + QStringLiteral("\" \"%1\"") },
    };
    const QStringList folders = { InstallFolder, QStringLiteral("D:\\Apps/CorvaneLite") };
    for (const QString &folder : folders) {
        for (const auto &value : values)
            QTest::addRow("%s, %s", qPrintable(folder), value.row) << folder << value.key << value.name << value.data;
    }
}

void TestOffLineTask::registryValues()
{
    QFETCH(QString, folder);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, data);

    addRedegit(folder);
    const RegistryKey written(key);
    QCOMPARE(written.value(name), data);
    QVERIFY(!written.value(name).isNull()); // present, even when empty
}

void TestOffLineTask::secondInstallationOverwritesInPlace()
{
    addRedegit(QStringLiteral("E:/Old"));
    RegistryKey(Product::UninstallKey).setValue(QStringLiteral("EstimatedSize"), QStringLiteral("180000"));
    RegistryKey(ProtocolKey).setValue(QStringLiteral("EditFlags"), QStringLiteral("2"));
    RegistryKey(ProtocolKey + QStringLiteral("\\shell\\open\\command")).setValue(QStringLiteral("DelegateExecute"),
                                                                             QStringLiteral("x"));

    addRedegit(InstallFolder);

    const RegistryKey uninstall(Product::UninstallKey);
    QCOMPARE(uninstall.value(QStringLiteral("DisplayIcon")),
             QStringLiteral("\"D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe\""));
    QCOMPARE(uninstall.value(QStringLiteral("UninstallString")),
             QStringLiteral("\"D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe\""));
    QCOMPARE(uninstall.value(QStringLiteral("EstimatedSize")), QStringLiteral("180000"));
    QCOMPARE(RegistryKey(ProtocolKey).value(QStringLiteral("EditFlags")), QStringLiteral("2"));
    const RegistryKey command(ProtocolKey + QStringLiteral("\\shell\\open\\command"));
    QCOMPARE(command.value(QString()),
             QStringLiteral("\"D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe\" \"%1\""));
    QCOMPARE(command.value(QStringLiteral("DelegateExecute")), QStringLiteral("x"));

    // Each value once: the registry file holds no stale spelling of the old ones.
    if (!Platform::isEmulated())
        return;
    QFile registry(m_system->filePath(QStringLiteral("registry.ini")));
    QVERIFY(registry.open(QIODevice::ReadOnly));
    const QByteArray text = registry.readAll();
    QCOMPARE(text.count("DisplayIcon="), 1);
    QVERIFY(!text.contains("E:\\\\Old"));
}

void TestOffLineTask::fontsAreCopiedAndRecorded()
{
    // An older read-only copy of one font, another program's font, another
    // program's font file under the name of one of ours, a stale record of
    // another, and a file and a folder of the user's in the installation's
    // fonts folder.
    writeReadOnlyFile(FontsFolder + QStringLiteral("\\CorvaneSans-Bold.ttf"), "old");
    RegistryKey(FontsKey).setValue(QStringLiteral("Arial (TrueType)"), QStringLiteral("arial.ttf"));
    writeFile(FontsFolder + QStringLiteral("\\DejaVuSerif.ttf"), "another program's copy");
    RegistryKey(FontsKey).setValue(QStringLiteral("DejaVu Serif (TrueType)"), QStringLiteral("DejaVuSerif.ttf"));
    RegistryKey(FontsKey).setValue(QStringLiteral("DejaVu Sans Mono (TrueType)"), QStringLiteral("gone.ttf"));
    writeFile(InstallFolder + QStringLiteral("/fonts/about.txt"), "not a font");
    QVERIFY(QDir().mkpath(host(InstallFolder + QStringLiteral("/fonts/extra"))));

    QVERIFY(runOnce());
    QCOMPARE(m_page->events.last(), QStringLiteral("result true"));

    const struct {
        QString file;
        QString fullName;
    } fonts[] = {
        { QStringLiteral("CorvaneMono-Bold.ttf"), QStringLiteral("DejaVu Sans Mono Bold") },
        { QStringLiteral("CorvaneMono-Regular.ttf"), QStringLiteral("DejaVu Sans Mono") },
        { QStringLiteral("CorvaneSans-Bold.ttf"), QStringLiteral("DejaVu Sans Bold") },
        { QStringLiteral("CorvaneSans-Regular.ttf"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("CorvaneSerif-Bold.ttf"), QStringLiteral("DejaVu Serif Bold") },
        { QStringLiteral("CorvaneSerif-Regular.ttf"), QStringLiteral("DejaVu Serif") },
    };
    const RegistryKey fontsKey(FontsKey);
    QStringList copied;
    for (const auto &font : fonts) {
        const QByteArray installed = readFile(FontsFolder + QLatin1Char('\\') + font.file);
        QCOMPARE(installed, readFile(InstallFolder + QStringLiteral("/fonts/") + font.file));
        QVERIFY(installed.startsWith(QByteArray("\0\1\0\0", 4)));
        const QString recorded = font.fullName == QLatin1String("DejaVu Serif") ? QStringLiteral("DejaVuSerif.ttf") : font.file;
        QCOMPARE(fontsKey.value(font.fullName + QStringLiteral(" (TrueType)")), recorded);
        copied << font.file;
    }
    QCOMPARE(fontsKey.value(QStringLiteral("Arial (TrueType)")), QStringLiteral("arial.ttf"));
    QVERIFY(readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("DejaVu Serif (TrueType) stays with DejaVuSerif.ttf"));

    // The payload's, copied in name order, ignoring case.
    QStringList order;
    for (const QString &line : m_debug->containing(QStringLiteral("installFonts"))) {
        const QString quoted = line.section(QLatin1Char('/'), -1);
        order << quoted.left(quoted.indexOf(QLatin1Char('"')));
    }
    QCOMPARE(order, copied);
    QVERIFY(!exists(FontsFolder + QStringLiteral("\\about.txt")));
    QVERIFY(!exists(FontsFolder + QStringLiteral("\\extra")));
    if (!Platform::isEmulated())
        return;
    QFile registry(m_system->filePath(QStringLiteral("registry.ini")));
    QVERIFY(registry.open(QIODevice::ReadOnly));
    QVERIFY(!registry.readAll().contains("about"));
}

void TestOffLineTask::runtimeInstaller_data()
{
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("staleCopy"); // a read-only copy of an earlier run in the data folder

    QTest::newRow("plain") << AppData << InstallFolder << false;
    QTest::newRow("stale copy") << AppData << InstallFolder << true;
    QTest::newRow("space, & and %")
        << QStringLiteral("C:\\Users\\tester\\Zhang San&echo %PATH%\\AppData\\Roaming")
        << QStringLiteral("D:/Apps & Tools/直播 %TEMP% 100%/CorvaneLite") << true;
    QTest::newRow("space, &, % and Chinese")
        << QStringLiteral("C:\\Users\\tester\\张 三&echo %PATH%\\AppData\\Roaming")
        << QStringLiteral("D:/Apps & Tools/直播 %TEMP% 100%/CorvaneLite") << true;
}

void TestOffLineTask::runtimeInstaller()
{
    QFETCH(QString, appData);
    QFETCH(QString, folder);
    QFETCH(bool, staleCopy);

    // Qt sets the environment in the local 8-bit encoding, which on Windows
    // is the ANSI code page: Wine's here has no Chinese.
    if (QString::fromLocal8Bit(appData.toLocal8Bit()) != appData)
        QSKIP("the local encoding cannot carry this folder name");
    qputenv("APPDATA", appData.toLocal8Bit());
    QVERIFY(QDir().mkpath(host(appData)));
    const QString copy = appData + QStringLiteral("\\Corvane\\vc_redist.x86.exe");
    if (staleCopy)
        writeReadOnlyFile(copy, "stale");
    m_task->installPath = folder;

    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);

    // Started once, from a copy of the payload's; the per-user copy is the payload's too.
    QCOMPARE(standInLog().size(), 1);
    QVERIFY2(ranFromPrivateCopy(standInLog().constFirst()), qPrintable(standInLog().constFirst()));
    QCOMPARE(readFile(copy), runtimeInstallerStandIn());
}

void TestOffLineTask::slowRuntimeInstallerIsLeftRunning()
{
    QList<ArchiveEntry> entries = filler(299);
    entries.append({ QStringLiteral("vc_redist.x86.exe"), runtimeInstallerStandIn(), Executable });
    const QString slowArchive = archive(QStringLiteral("slow.zip"), entries);
    QVERIFY(!slowArchive.isEmpty());
    m_task->setArchive(slowArchive);
    m_task->setRuntimeInstallerWaits(30000, 200);
    qputenv("TAVIO_STANDIN_SLEEP", "3");

    QVERIFY(runOnce());
    QCOMPARE(m_page->events, ExtractionSteps + RegistrationSteps);
    // Started, not waited for; where 32-bit code is emulated its start
    // alone may take longer than the wait.
    QTRY_COMPARE_WITH_TIMEOUT(standInLog().size(), 1, 20000);
    const QString started = standInLog().constFirst();
    QVERIFY2(ranFromPrivateCopy(started, false), qPrintable(started));

    // Neither the end of the run nor the end of the worker stops it; the
    // page deletes its thread first, then the worker.
    m_thread = std::make_unique<QThread>();
    m_task.reset();
    QTRY_COMPARE_WITH_TIMEOUT(standInLog(), (QStringList{ started, QStringLiteral("finished") }), 20000);
}

void TestOffLineTask::dataFolderCannotBeMade()
{
    // A file where the per-user data folder belongs.
    writeFile(AppData + QStringLiteral("\\Corvane"), "in the way");

    OffLineTask task;
    task.installPath = InstallFolder;
    QSignalSpy labels(&task, &OffLineTask::flushLabel);
    task.installVc_r();

    QVERIFY(labels.isEmpty());
    QVERIFY(standInLog().isEmpty());
    QVERIFY(readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("TAVIO_DATA_PATH.mkdir fail"));
}

// Without APPDATA the per-user folder would be a folder at the drive's root.
void TestOffLineTask::runtimeInstallerWithoutAppData()
{
    const QStringList rootBefore = QDir(host(QStringLiteral("C:\\"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    qunsetenv("APPDATA");

    OffLineTask task;
    task.installPath = InstallFolder;
    QSignalSpy labels(&task, &OffLineTask::flushLabel);
    task.installVc_r();
    qputenv("APPDATA", AppData.toUtf8());

    QCOMPARE(QDir(host(QStringLiteral("C:\\"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), rootBefore);
    QCOMPARE(labels.count(), 1);
    QCOMPARE(standInLog().size(), 1);
    QVERIFY2(ranFromPrivateCopy(standInLog().constFirst()), qPrintable(standInLog().constFirst()));
}

// Only the payload's own fonts go into the system, from the payload: not
// what a link in the installation folder leads to, nor a font of the user's
// under one of their names.
void TestOffLineTask::fontsFolderThatIsALink()
{
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows, and Wine makes no folder links");
    writeFile(QStringLiteral("D:\\Elsewhere\\Private.ttf"), QByteArray("\0\1\0\0", 4));
    writeFile(QStringLiteral("D:\\Elsewhere\\CorvaneSans-Bold.ttf"), QByteArray("\0\1\0\0 the user's", 15));
    makeLink(QStringLiteral("D:\\Elsewhere"), InstallFolder + QStringLiteral("/fonts"));

    OffLineTask task;
    task.installPath = InstallFolder;
    task.installFonts();

    QVERIFY(!exists(FontsFolder + QStringLiteral("\\Private.ttf")));
    QCOMPARE(readFile(FontsFolder + QStringLiteral("\\CorvaneSans-Bold.ttf")).left(4), QByteArray("\0\1\0\0", 4));
    QVERIFY(!readFile(FontsFolder + QStringLiteral("\\CorvaneSans-Bold.ttf")).contains("the user's"));
    QCOMPARE(RegistryKey(FontsKey).value(QStringLiteral("DejaVu Sans Bold (TrueType)")), QStringLiteral("CorvaneSans-Bold.ttf"));
}

TAVIO_TEST_GUILESS_MAIN(TestOffLineTask)
#include "tst_offlinetask.moc"
