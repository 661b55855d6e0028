// The uninstaller's copy waits for the original uninstaller to end before it
// deletes the original's file: the wait must neither end early nor hang on a
// process that has ended.

#include "TestMain.h"

#include "platform/Platform.h"
#include "platform/ProcessWatch.h"

#include <QProcess>
#include <QtTest>

namespace {

const QString Key = QStringLiteral("ProcessWatchTest");

// A process that runs until it is killed: the helper holding a probe segment,
// which a killed holder leaves behind on Unix.
bool startRunning(QProcess &process)
{
    Platform::releaseStaleSharedMemory(Key);
    process.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), Key });
    return process.waitForReadyRead(30000);
}

} // namespace

class TestProcessWatch : public QObject
{
    Q_OBJECT

private slots:
    void waitsUntilTheProcessEnds();
    void processThatIsNotThere();
};

void TestProcessWatch::waitsUntilTheProcessEnds()
{
    QProcess process;
    QVERIFY(startRunning(process));
    ProcessWatch watch(process.processId());
    QVERIFY(!watch.waitForEnd(200));

    // Ended, but not yet reaped by its parent (this test): a zombie on Unix.
    process.kill();
    QVERIFY(watch.waitForEnd(30000));
    QVERIFY(watch.waitForEnd(0));
    QVERIFY(process.waitForFinished(30000));
}

void TestProcessWatch::processThatIsNotThere()
{
    QProcess process;
    QVERIFY(startRunning(process));
    const qint64 ended = process.processId();
    process.kill();
    QVERIFY(process.waitForFinished(30000));

    ProcessWatch watch(ended);
    QVERIFY(watch.waitForEnd(0));
}

TAVIO_TEST_GUILESS_MAIN(TestProcessWatch)
#include "tst_processwatch.moc"
