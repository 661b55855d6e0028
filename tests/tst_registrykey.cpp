#include "TestMain.h"
#include "TestTree.h"

#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

const QString Uninstall =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QString UninstallKey = Uninstall + QStringLiteral("\\CorvaneLite");
const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\CorvaneLite");

} // namespace

// The registry as the installer sees it: values written by one key object or
// process are read back exactly by another, and it behaves like Windows'
// registry under concurrent and dying writers.
class TestRegistryKey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void defaultAndMissingValues();
    void namesCompareWithoutCaseAndKeepTheirSpelling();
    void clearRemovesTheKeyOnly();
    void concurrentWritersKeepEachOthersValues();
    void killedWriterLeavesTheFileWhole();

private:
    // Runs the helper program to its end; its output without the last line feed.
    QString helper(const QStringList &arguments);
    // The emulated registry's file; empty on Windows, where the registry is no file.
    QString registryFile() const;

    std::unique_ptr<TestTree::FreshComputer> m_root;
};

void TestRegistryKey::init()
{
    m_root = TestTree::newSystemRoot();
    QVERIFY(m_root->isValid());
}

void TestRegistryKey::cleanup()
{
    m_root.reset();
    // On Windows no fresh root comes with the next test: the keys go instead.
    if (registryFile().isEmpty()) {
        for (const QString &key : { UninstallKey, Uninstall + QStringLiteral("\\CorvaneLite2"), ProtocolKey,
                                    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Churn") })
            RegistryKey(key).clear();
    }
}

QString TestRegistryKey::helper(const QStringList &arguments)
{
    QProcess process;
    // Text mode: on Windows the helper's lines end in "\r\n".
    process.start(QStringLiteral(PLATFORM_HELPER), arguments, QIODevice::ReadWrite | QIODevice::Text);
    // Long enough for a writer to outwait a lock file left empty by a killed
    // writer, which QLockFile takes for stale only after 30 s.
    if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        QTest::qFail(qPrintable(QStringLiteral("helper %1 failed: %2")
                                    .arg(arguments.join(QLatin1Char(' ')),
                                         QString::fromLocal8Bit(process.readAllStandardError()))),
                     __FILE__, __LINE__);
        return QString();
    }
    QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

QString TestRegistryKey::registryFile() const
{
    const QString root = Platform::systemRoot();
    return root.isEmpty() ? QString() : root + QStringLiteral("/registry.ini");
}

void TestRegistryKey::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");

    QTest::newRow("plain") << "DisplayName" << "CorvaneLite";
    QTest::newRow("default value") << "" << "CorvaneProtocol";
    QTest::newRow("name with a space") << "URL Protocol" << "D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe";
    QTest::newRow("command") << "" << "\"D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe\" \"%1\"";
    QTest::newRow("Chinese data") << "DisplayName" << "D:\\软件\\官方推流精简版";
    QTest::newRow("Chinese name") << "版本" << "1.0.0";
    QTest::newRow("list separators") << "Note" << "a, b; c";
    QTest::newRow("outer spaces") << "Note" << "  padded  ";
    QTest::newRow("leading at sign") << "Note" << "@Variant(x)";
    QTest::newRow("line break") << "Note" << "one\ntwo";
    QTest::newRow("empty") << "DefaultIcon" << "";
}

void TestRegistryKey::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, data);

    RegistryKey(ProtocolKey + QStringLiteral("\\shell\\open\\command")).setValue(name, data);

    QCOMPARE(RegistryKey(ProtocolKey + QStringLiteral("\\shell\\open\\command")).value(name), data);
    QCOMPARE(helper({ QStringLiteral("read"), ProtocolKey + QStringLiteral("\\shell\\open\\command"), name }), data);
}

void TestRegistryKey::defaultAndMissingValues()
{
    RegistryKey protocol(ProtocolKey);
    protocol.setValue(QString(), QStringLiteral("CorvaneProtocol"));
    protocol.setValue(QStringLiteral("URL Protocol"), QStringLiteral("D:\\x.exe"));
    RegistryKey(ProtocolKey + QStringLiteral("\\shell")).setValue(QString(), QStringLiteral("open"));
    RegistryKey(ProtocolKey + QStringLiteral("\\DefaultIcon")).setValue(QString(), QString());

    // Each key has its own default value, apart from its named values.
    RegistryKey reread(ProtocolKey);
    QCOMPARE(reread.value(QString()), QStringLiteral("CorvaneProtocol"));
    QCOMPARE(reread.value(QStringLiteral(".")), QStringLiteral("CorvaneProtocol"));
    QCOMPARE(reread.value(QStringLiteral("Default")), QStringLiteral("CorvaneProtocol"));
    QCOMPARE(reread.value(QStringLiteral("URL Protocol")), QStringLiteral("D:\\x.exe"));
    QCOMPARE(RegistryKey(ProtocolKey + QStringLiteral("\\shell")).value(QString()), QStringLiteral("open"));

    QCOMPARE(reread.value(QStringLiteral("Missing")), QString());
    QCOMPARE(RegistryKey(ProtocolKey + QStringLiteral("\\shell\\open")).value(QString()), QString());
    QCOMPARE(RegistryKey(QStringLiteral("HKEY_CLASSES_ROOT\\Nowhere")).value(QStringLiteral("x")), QString());

    // Reading leaves no trace; the empty default value makes its key exist.
    if (registryFile().isEmpty())
        return;
    QSettings file(registryFile(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("HKEY_CLASSES_ROOT"));
    QCOMPARE(file.childGroups(), QStringList { QStringLiteral("CorvaneLite") });
    file.beginGroup(QStringLiteral("CorvaneLite"));
    QCOMPARE(file.childGroups(), (QStringList { QStringLiteral("DefaultIcon"), QStringLiteral("shell") }));
}

void TestRegistryKey::namesCompareWithoutCaseAndKeepTheirSpelling()
{
    RegistryKey(ProtocolKey).setValue(QStringLiteral("URL Protocol"), QStringLiteral("first"));
    RegistryKey(UninstallKey).setValue(QStringLiteral("DisplayName"), QStringLiteral("官方推流精简版"));

    RegistryKey otherCase(QStringLiteral("hkey_classes_root\\CORVANELITE"));
    QCOMPARE(otherCase.value(QStringLiteral("url protocol")), QStringLiteral("first"));
    otherCase.setValue(QStringLiteral("URL PROTOCOL"), QStringLiteral("second"));
    QCOMPARE(RegistryKey(ProtocolKey).value(QStringLiteral("URL Protocol")), QStringLiteral("second"));

    // One entry, spelt as first written, in a file a person can read.
    if (registryFile().isEmpty())
        return;
    QFile file(registryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(text.count(QStringLiteral("URL%20Protocol="), Qt::CaseInsensitive), 1);
    QVERIFY2(text.contains(QStringLiteral("\nCorvaneLite\\URL%20Protocol=second\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Uninstall\\CorvaneLite\\DisplayName=官方推流精简版\n")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("corvanelite"), Qt::CaseSensitive));
}

void TestRegistryKey::clearRemovesTheKeyOnly()
{
    RegistryKey(UninstallKey).setValue(QStringLiteral("UninstallString"), QStringLiteral("D:\\A\\CorvaneLiteUninstall.exe"));
    RegistryKey(UninstallKey).setValue(QString(), QStringLiteral("default"));
    RegistryKey(UninstallKey + QStringLiteral("\\Sub\\Deeper")).setValue(QStringLiteral("x"), QStringLiteral("1"));
    RegistryKey(Uninstall + QStringLiteral("\\CorvaneLite2")).setValue(QStringLiteral("DisplayName"), QStringLiteral("sibling"));
    RegistryKey(Uninstall).setValue(QStringLiteral("CorvaneLite"), QStringLiteral("parent's value"));
    RegistryKey(ProtocolKey).setValue(QString(), QStringLiteral("CorvaneProtocol"));

    RegistryKey key(UninstallKey.toLower());
    key.clear();
    RegistryKey(QString()).clear(); // no key at all: must not mean the whole registry

    QCOMPARE(RegistryKey(UninstallKey).value(QStringLiteral("UninstallString")), QString());
    QCOMPARE(RegistryKey(UninstallKey).value(QString()), QString());
    QCOMPARE(RegistryKey(UninstallKey + QStringLiteral("\\Sub\\Deeper")).value(QStringLiteral("x")), QString());
    if (!registryFile().isEmpty()) {
        QSettings file(registryFile(), QSettings::IniFormat);
        file.beginGroup(QString(Uninstall).replace(QLatin1Char('\\'), QLatin1Char('/')));
        QCOMPARE(file.childGroups(), QStringList { QStringLiteral("CorvaneLite2") });
    }

    // What lies beside the key stays, for every process.
    QCOMPARE(helper({ QStringLiteral("read"), Uninstall + QStringLiteral("\\CorvaneLite2"), QStringLiteral("DisplayName") }),
             QStringLiteral("sibling"));
    QCOMPARE(helper({ QStringLiteral("read"), Uninstall, QStringLiteral("CorvaneLite") }), QStringLiteral("parent's value"));
    QCOMPARE(helper({ QStringLiteral("read"), ProtocolKey, QString() }), QStringLiteral("CorvaneProtocol"));
    QCOMPARE(helper({ QStringLiteral("read"), UninstallKey, QStringLiteral("UninstallString") }), QString());

    // A cleared or missing key can be cleared again and written anew.
    key.clear();
    RegistryKey(QStringLiteral("HKEY_CLASSES_ROOT\\Nowhere")).clear();
    key.setValue(QStringLiteral("DisplayName"), QStringLiteral("again"));
    QCOMPARE(RegistryKey(UninstallKey).value(QStringLiteral("displayname")), QStringLiteral("again"));
}

void TestRegistryKey::concurrentWritersKeepEachOthersValues()
{
    constexpr int count = 60;
    const QString shared = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Shared");
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("write-many"), shared, QStringLiteral("a"), QString::number(count) });
    second.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("write-many"), shared, QStringLiteral("b"), QString::number(count) });
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    RegistryKey key(shared);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(key.value(QStringLiteral("a%1").arg(i)), QString::number(i));
        QCOMPARE(key.value(QStringLiteral("b%1").arg(i)), QString::number(i));
    }
}

// A writer killed while it saves must leave the registry as before or as
// after its last save, never broken, and must not lock out later writers.
// Kills are repeated until one lands while the writer holds the file's lock,
// which shows it was caught in the middle of a save. (A kill between the
// creation of the lock file and the writing of its owner into it delays the
// next writer by QLockFile's 30 s stale-lock time; nothing is lost.)
void TestRegistryKey::killedWriterLeavesTheFileWhole()
{
    if (registryFile().isEmpty())
        QSKIP("Windows' registry is no file that a killed writer could leave half-written");
    const QString program = QStringLiteral("D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe");
    RegistryKey(UninstallKey).setValue(QStringLiteral("UninstallString"), program);
    const QString churnKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Churn");

    int caughtSaving = 0;
    for (int attempt = 0; attempt < 40 && caughtSaving < 2; ++attempt) {
        QProcess writer;
        writer.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("churn"), churnKey, QStringLiteral("150") });
        QVERIFY(writer.waitForReadyRead(60000));
        QTest::qWait(attempt % 7);
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        if (QFile::exists(registryFile() + QStringLiteral(".lock")))
            ++caughtSaving;

        QCOMPARE(helper({ QStringLiteral("read"), UninstallKey, QStringLiteral("UninstallString") }), program);
        const QString churned = helper({ QStringLiteral("read"), churnKey, QStringLiteral("churn0") });
        QVERIFY2(churned.contains(QRegularExpression(QStringLiteral("^\\d+:x{1000}$"))), qPrintable(churned.left(40)));
        helper({ QStringLiteral("write"), churnKey, QStringLiteral("after"), QString::number(attempt) });
        QCOMPARE(helper({ QStringLiteral("read"), churnKey, QStringLiteral("after") }), QString::number(attempt));
    }
    QVERIFY2(caughtSaving > 0, "no kill landed while the writer was saving");
}

TAVIO_TEST_GUILESS_MAIN(TestRegistryKey)
#include "tst_registrykey.moc"
