#include "TestMain.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSharedMemory>
#include <QtTest>

// The running-product probe: a shared-memory segment that a live product
// holds means "running"; one left behind by a product that was killed must
// not. The holder is a second process, as the product would be.
class TestRunningProbe : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void liveHolderIsRunning();
    void killedHolderIsNot();
    void noHolderIsNot();

private:
    bool probeFindsRunning();

    // Not the product's own key, so that a running product, or another test
    // probing at the same time, cannot disturb this one.
    const QString m_key = QStringLiteral("CorvaneLite-test-%1").arg(QCoreApplication::applicationPid());
    QProcess m_holder;
};

void TestRunningProbe::init()
{
    // Text mode: on Windows the helper's lines end in "\r\n".
    m_holder.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), m_key }, QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(m_holder.waitForReadyRead(30000));
    QCOMPARE(m_holder.readAllStandardOutput(), QByteArray("held\n"));
}

void TestRunningProbe::cleanup()
{
    m_holder.kill();
    m_holder.waitForFinished();
    Platform::releaseStaleSharedMemory(m_key);
}

// What the installer does before it installs: release what is stale, then
// try to create the segment.
bool TestRunningProbe::probeFindsRunning()
{
    Platform::releaseStaleSharedMemory(m_key);
    QSharedMemory probe(m_key);
    return !probe.create(1, QSharedMemory::ReadWrite);
}

void TestRunningProbe::liveHolderIsRunning()
{
    QVERIFY(probeFindsRunning());
    QVERIFY(probeFindsRunning()); // probing twice must not take the segment away

    // The holder still has its segment, attached as before.
    QSharedMemory observer(m_key);
    QVERIFY(observer.attach(QSharedMemory::ReadOnly));
}

void TestRunningProbe::killedHolderIsNot()
{
    m_holder.kill();
    QVERIFY(m_holder.waitForFinished(10000));

    // The killed holder's segment is still there...
    QVERIFY2(!QSharedMemory(m_key).create(1), "the segment went with its holder; nothing stale to test");
    // ...but no longer counts as a running product.
    QVERIFY(!probeFindsRunning());
}

void TestRunningProbe::noHolderIsNot()
{
    m_holder.terminate(); // ends normally and detaches
    QVERIFY(m_holder.waitForFinished(10000));

    QVERIFY(!probeFindsRunning());
    QVERIFY(!probeFindsRunning());
}

TAVIO_TEST_GUILESS_MAIN(TestRunningProbe)
#include "tst_runningprobe.moc"
