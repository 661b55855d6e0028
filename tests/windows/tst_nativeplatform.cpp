// The platform layer's Windows side against a real registry, file system,
// shell and process table (Wine's, in the Windows lane).

#include "TestMain.h"

#include "globalinclude.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// Drives the registry, shortcut, process, shared memory, environment and log code, then confirms
// the effect by another route where there is one: reg export for keys, QFileInfo for links, a
// second process for shared memory. The tests share no members; what they have in common is the
// state of the computer. Most registry tests therefore write below this one key, which cleanup()
// deletes after each test function, while uninstallEntry() uses the product's key and clears it
// itself.
const QString TestKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\TavioInstallTest");

// The key as "reg export" writes it, the text of a .reg file; null when
// the key does not exist.
QString regExport(const QString &key)
{
    // The folder and the exported file vanish on return, so the text is read in full before that.
    QTemporaryDir dir;
    const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("key.reg")));
    QProcess reg;
    // /y overwrites without asking; a question would leave reg waiting for an answer.
    reg.start(QStringLiteral("reg"), { QStringLiteral("export"), key, file, QStringLiteral("/y") });
    // reg exits with an error when the key is absent. A program that does not start or finish in
    // time gives the same null string, so callers test isNull() and not isEmpty().
    if (!reg.waitForFinished(30000) || reg.exitCode() != 0)
        return QString();
    QFile exported(file);
    if (!exported.open(QIODevice::ReadOnly))
        return QString();
    QTextStream text(&exported);
    // reg export writes UTF-16 with a byte order mark, and the mark selects the decoding. Without
    // it the Chinese data could not be matched.
    text.setAutoDetectUnicode(true);
    return text.readAll();
}

// A string value's line in a .reg file.
QString regLine(const QString &name, const QString &data)
{
    auto quoted = [](QString text) {
        // Backslashes go first: done second, the step would double the ones just added before
        // quotes. The data "C:\a" "%1", quotes included, becomes \"C:\\a\" \"%1\".
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    // The default value has no name and is written as a bare @, without quotes.
    return (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QLatin1Char('=') + quoted(data);
}

// Creates the missing parent folders and returns true only when all bytes were accepted. The
// single default byte is enough for shortcut targets, which are resolved here but not run.
bool writeFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The slots can run alone or in a different order, since each sets up what it needs. A slot ending
// in _data supplies the rows for the slot of the same name.
class TestNativePlatform : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void registryValues_data();
    void registryValues();
    void readingCreatesNoKey();
    void clearDeletesKeyAndSubkeys();
    void uninstallEntry();
    void shortcutResolvesToTarget();
    void shortcutIntoMissingFolderFails();
    void programsStartByName_data();
    void programsStartByName();
    void detachedStartByName();
    void runningProbeAcrossProcesses();
    void environmentAndSystemFolders();
    void logLinesEndWithCrLf();
};

// Qt Test calls this after each test function and each data row, also after a failed one, so
// values from one row cannot satisfy the next.
void TestNativePlatform::cleanup()
{
    RegistryKey(TestKey).clear();
}

void TestNativePlatform::registryValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");

    // The rows cover what needs care in a .reg line: backslashes, empty data, the unnamed default
    // value with quotes inside, and text beyond ASCII.
    QTest::newRow("named") << "UninstallString" << "C:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe";
    QTest::newRow("name with a space") << "URL Protocol" << "";
    QTest::newRow("default value") << "" << "\"C:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe\" \"%1\"";
    QTest::newRow("Chinese data") << "DisplayName" << QStringLiteral("Corvane官方推流精简版");
}

void TestNativePlatform::registryValues()
{
    QFETCH(QString, name);
    QFETCH(QString, data);
    const QString key = TestKey + QStringLiteral("\\shell\\open\\command");

    {
        // The writer is synced and destroyed before the value is read back, so the read goes
        // through a new object.
        RegistryKey writer(key);
        writer.setValue(name, data);
        writer.sync();
    }
    QCOMPARE(RegistryKey(key).value(name), data);

    // A plain string value on the registry, where other programs see it.
    const QString exported = regExport(key);
    // This also proves that an empty value exists: the comparison above treats an empty string and
    // a null one as equal, but the line "URL Protocol"="" appears only when the value was stored.
    QVERIFY2(exported.contains(regLine(name, data)), qPrintable(exported));
}

void TestNativePlatform::readingCreatesNoKey()
{
    const QString key = TestKey + QStringLiteral("\\Missing");
    // Reads a named value and then the default one; neither may bring the key into being, which
    // the export then confirms.
    QCOMPARE(RegistryKey(key).value(QStringLiteral("UninstallString")), QString());
    QCOMPARE(RegistryKey(key).value(QString()), QString());
    QVERIFY(regExport(key).isNull());
}

void TestNativePlatform::clearDeletesKeyAndSubkeys()
{
    const QString key = TestKey + QStringLiteral("\\CorvaneLite");
    RegistryKey(key).setValue(QStringLiteral("URL Protocol"), QString());
    RegistryKey(key + QStringLiteral("\\shell\\open\\command")).setValue(QString(), QStringLiteral("x"));
    // Shows that the subkey is really there first; otherwise the null exports after clear() would
    // prove nothing.
    QVERIFY(!regExport(key + QStringLiteral("\\shell\\open\\command")).isNull());

    // Key paths compare without regard to case, the hive's name too.
    RegistryKey entry(key.toLower());
    QCOMPARE(entry.value(QStringLiteral("url protocol")), QString());
    entry.clear();
    QVERIFY(regExport(key).isNull());
    // The same object stays usable after its key is gone and reads as empty.
    QCOMPARE(entry.value(QStringLiteral("URL Protocol")), QString());

    // Clearing what is not there is no error and creates nothing.
    RegistryKey(key).clear();
    QVERIFY(regExport(key).isNull());
}

void TestNativePlatform::uninstallEntry()
{
    const QString uninstallString = QStringLiteral("D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe");
    RegistryKey(Product::UninstallKey).setValue(QStringLiteral("UninstallString"), uninstallString);

    // The install path is the folder part of UninstallString, and empty once the entry is gone.
    QCOMPARE(getOldInstallPath(), QStringLiteral("D:\\Apps\\CorvaneLite"));
    const QString exported = regExport(Product::UninstallKey);
    QVERIFY2(exported.contains(regLine(QStringLiteral("UninstallString"), uninstallString)), qPrintable(exported));

    // This key is not below TestKey, so cleanup() does not reach it. The whole entry is deleted,
    // not just the value written above.
    RegistryKey(Product::UninstallKey).clear();
    QCOMPARE(getOldInstallPath(), QString());
    QVERIFY(regExport(Product::UninstallKey).isNull());
}

void TestNativePlatform::shortcutResolvesToTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString program = folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe");
    const QString uninstaller = folder + QStringLiteral("\\CorvaneLiteUninstall.exe");
    // Both targets exist on disk, so the link can be resolved to either, and the second call has a
    // different file to point to.
    QVERIFY(writeFile(program));
    QVERIFY(writeFile(uninstaller));
    const QString link = folder + QLatin1Char('\\') + Product::ShortcutName;

    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(program)));
    QFileInfo info(link);
    // On Windows, Qt reports a .lnk file as a symbolic link and reads its target from it.
    QVERIFY(info.isSymLink());
    // Comparing QFileInfo objects compares the files, so slashes against backslashes in the two
    // paths do not matter.
    QCOMPARE(QFileInfo(info.symLinkTarget()), QFileInfo(program));

    // An existing link is replaced, not kept.
    QVERIFY(Platform::createShortcut(WindowsPath(link), WindowsPath(uninstaller)));
    // QFileInfo caches what it read; without the refresh it could still report the first target.
    info.refresh();
    QCOMPARE(QFileInfo(info.symLinkTarget()), QFileInfo(uninstaller));
}

void TestNativePlatform::shortcutIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir::toNativeSeparators(dir.path());
    // The target exists, so the missing folder of the link is the only reason left for the
    // failure.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("target.exe"))));
    QVERIFY(!Platform::createShortcut(WindowsPath(folder + QStringLiteral("\\missing\\x.lnk")),
                                      WindowsPath(folder + QStringLiteral("\\target.exe"))));
}

void TestNativePlatform::programsStartByName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // The exit codes show that the named program itself ran with its arguments: cmd returns the 7
    // it is given, and reg returns 1 for a key that does not exist.
    QTest::newRow("cmd") << "cmd" << QStringList { "/c", "exit 7" } << 7;
    QTest::newRow("reg") << "reg" << QStringList { "query", TestKey + "\\Missing" } << 1;
}

void TestNativePlatform::programsStartByName()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    QProcess process;
    process.start(program, arguments);
    QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
    QVERIFY(process.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
}

void TestNativePlatform::detachedStartByName()
{
    // The remover starts regsvr32 this way and never waits for it.
    qint64 pid = 0;
    // The result tells only whether the process started. The missing DLL makes no difference to
    // it, and /s keeps regsvr32 from showing a message box.
    QVERIFY(QProcess::startDetached(QStringLiteral("regsvr32"),
                                    { QStringLiteral("C:\\missing\\CVNCam.dll"), QStringLiteral("/u"), QStringLiteral("/s") },
                                    QString(), &pid));
    QVERIFY(pid > 0);
    // The counterpart: a name that cannot be found must be reported as false, so the true above
    // carries information.
    QVERIFY(!QProcess::startDetached(QStringLiteral("no-such-program-anywhere"), {}));
}

void TestNativePlatform::runningProbeAcrossProcesses()
{
    const QString key = QStringLiteral("TavioInstallTestProbe");
    QProcess holder;
    holder.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), key });
    QVERIFY2(holder.waitForStarted(30000), qPrintable(holder.errorString()));
    QVERIFY(holder.waitForReadyRead(30000));
    // The helper's line is the signal to go on. Probing before it could find the segment not yet
    // created and succeed by accident.
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    // While the product runs, creating its segment fails, and the stale
    // leftover release must not take the live one away.
    Platform::releaseStaleSharedMemory(key);
    QSharedMemory probe(key);
    // Creation must fail because the name is taken, and not for another reason, hence the check of
    // the error as well.
    QVERIFY(!probe.create(1));
    QCOMPARE(probe.error(), QSharedMemory::AlreadyExists);

    // A holder that is killed leaves nothing behind on Windows.
    holder.kill();
    // Windows frees the segment when the last handle to it closes, so the holder has to be gone
    // before the probe tries again.
    QVERIFY(holder.waitForFinished(30000));
    Platform::releaseStaleSharedMemory(key);
    QVERIFY2(probe.create(1), qPrintable(probe.errorString()));
}

void TestNativePlatform::environmentAndSystemFolders()
{
    const QStringList names = { "APPDATA", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH" };
    QStringList before;
    // Values are taken before prepareEnvironment() and compared after it: on Windows the call must
    // leave them unchanged.
    for (const QString &name : names)
        before << systemEnvironmentValue(name);
    Platform::prepareEnvironment();
    for (int i = 0; i < names.size(); ++i) {
        // Rules out a comparison of two empty strings, which would pass without showing anything.
        QVERIFY2(!before[i].isEmpty(), qPrintable(names[i]));
        QCOMPARE(systemEnvironmentValue(names[i]), before[i]);
    }

    QVERIFY(QFileInfo(systemEnvironmentValue("APPDATA")).isDir());
    // The shell's folders, the desktop as Qt's own reading of the known
    // folder has it too.
    const QString desktop = Platform::desktopFolder().text();
    QVERIFY(QFileInfo(desktop).isDir());
    // Qt returns its paths with forward slashes, so the desktop path is converted before the
    // comparison.
    QCOMPARE(QDir::fromNativeSeparators(desktop), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QVERIFY(QFileInfo(Platform::commonProgramsFolder().text()).isDir());
    QVERIFY(QFileInfo(QStringLiteral("C:\\Windows\\Fonts")).isDir());
    // local() returns the text as given, with its mixed separators kept.
    QCOMPARE(WindowsPath("C:\\Program Files (x86)\\CorvaneLite/bin").local(), QStringLiteral("C:\\Program Files (x86)\\CorvaneLite/bin"));
    QCOMPARE(Platform::systemRoot(), QString());
}

void TestNativePlatform::logLinesEndWithCrLf()
{
    QTemporaryDir appData;
    QVERIFY(appData.isValid());
    // The log goes to the folder APPDATA names, here a temporary one. The old value is put back
    // before the checks, since a failing check leaves the function at once.
    const QByteArray saved = qgetenv("APPDATA");
    qputenv("APPDATA", QDir::toNativeSeparators(appData.path()).toUtf8());
    WRITE_LOG("one");
    WRITE_LOG("two");
    qputenv("APPDATA", saved);

    QFile log(appData.filePath(QStringLiteral("TavioInstall.log")));
    // Opened without text mode, which would turn CR LF into LF and hide what is tested.
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Two lines that both end in a newline split into three pieces, the last one empty. A missing
    // final newline would give two.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].endsWith("  one\r"), lines[0].constData());
    QVERIFY2(lines[1].endsWith("  two\r"), lines[1].constData());
    QCOMPARE(lines[2], QByteArray());
}

TAVIO_TEST_GUILESS_MAIN(TestNativePlatform)
#include "tst_nativeplatform.moc"
