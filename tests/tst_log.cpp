/*
 * Checks the lines the log functions produce: their layout, where a long message is cut, that
 * bytes and earlier content survive, that links are not followed and that two threads' lines stay
 * whole. Except for the layout test, which compares a composed line directly, the tests write
 * through writeLog or WRITE_LOG and then look at the files on disk. They share one temporary
 * folder, which init() makes the APPDATA folder and clears of the log, so no test depends on
 * another's lines.
 */
#include "TestMain.h"

#include "log/Log.h"
#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <filesystem>

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lineLayout();
    void messageCut_data();
    void messageCut();
    void bytesKept();
    void appends();
    void neverThroughALink_data();
    void neverThroughALink();
    void threadsNeverInterleave();

private:
    QByteArray logBytes() const;

    QTemporaryDir m_appData;
};

// Qt Test runs this before every test function and every data row, so each starts without a log
// file.
void TestLog::init()
{
    QVERIFY(m_appData.isValid());
    qputenv("APPDATA", m_appData.path().toUtf8());
    QFile::remove(m_appData.filePath("TavioInstall.log"));
}

// A log that cannot be opened reads as empty, so a missing file fails the caller's comparison.
QByteArray TestLog::logBytes() const
{
    // Text mode: the line ends on disk are the platform's own.
    QFile log(m_appData.filePath("TavioInstall.log"));
    return log.open(QIODevice::ReadOnly | QIODevice::Text) ? log.readAll() : QByteArray();
}

// A fixed time makes the whole line comparable, and its single-digit parts show the zero padding:
// 9, 5, 7 becomes 09:05:07.
void TestLog::lineLayout()
{
    const QDateTime when(QDate(2026, 2, 3), QTime(9, 5, 7));
    QCOMPARE(composeLogLine(when, "src/install/Loading.cpp", "startLoad", 42, "installPath = C:\\Apps\\CorvaneLite"),
             QByteArray("[LOG]2026-02-03 09:05:07 src/install/Loading.cpp startLoad():42  "
                        "installPath = C:\\Apps\\CorvaneLite\n"));
}

void TestLog::messageCut_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("null format") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("plain") << QByteArray("folderDir = %s") << QByteArray("D:/x") << QByteArray("folderDir = D:/x");
    QTest::newRow("2000 bytes keep 1023") << QByteArray("%s") << QByteArray(2000, 'x') << QByteArray(1023, 'x');
}

void TestLog::messageCut()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, message);

    // constData() of a null QByteArray still points to an empty string, so the null format has to
    // be passed as nullptr explicitly.
    writeLog("f.cpp", "fn", 7, format.isNull() ? nullptr : format.constData(), argument.constData());

    const QByteArray line = logBytes();
    QVERIFY(line.startsWith("[LOG]"));
    // The first 25 bytes hold the current time and cannot be compared: 5 for "[LOG]", 19 for date
    // and time, 1 for the space.
    QCOMPARE(line.mid(25), QByteArray("f.cpp fn():7  ") + message + '\n');
}

void TestLog::bytesKept()
{
    const QByteArray chinese = QStringLiteral("安装目录 D:\\软件\\CorvaneLite").toUtf8();
    WRITE_LOG("%s", chinese.constData());
    QVERIFY(logBytes().endsWith("  " + chinese + "\n"));

    // A long source path and function name shorten the message, never overflow.
    QFile::remove(m_appData.filePath("TavioInstall.log"));
    const QByteArray longFile(400, 'p');
    const QByteArray longFunction(300, 'f');
    writeLog(longFile.constData(), longFunction.constData(), 1, "%s", QByteArray(1023, 'm').constData());
    const QByteArray line = logBytes();
    // With both names whole, 400 + 1 + 300 bytes and the 6 of "():1  " make 707; the line end
    // takes 1, which leaves 379 of the 1023 message bytes.
    QCOMPARE(line.size() - 25, 1087);
    QVERIFY(line.endsWith("mmm\n"));
}

void TestLog::appends()
{
    QFile existing(m_appData.filePath("TavioInstall.log"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier content\n");
    existing.close();

    WRITE_LOG("one");
    WRITE_LOG("two");

    const QList<QByteArray> lines = logBytes().split('\n');
    // Three lines and the empty piece after the last line end.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QByteArray("earlier content"));
    QVERIFY(lines[1].endsWith("  one"));
    QVERIFY(lines[2].endsWith("  two"));
}

void TestLog::neverThroughALink_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("a symbolic link") << false;
    QTest::newRow("a second name of the file (a hard link)") << true;
}

// The log lies in the user's folder and an elevated program writes it: a
// link there must not make it write into another file, of the system's say.
void TestLog::neverThroughALink()
{
    QFETCH(bool, hardLink);
    if (!Platform::isEmulated())
        QSKIP("Wine makes neither kind of link the way Windows does");
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("settings.cmd");
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("@echo off\n");
    file.close();
    // init() has removed the log, so its name is free for the link; creating one over an existing
    // file would fail.
    const std::filesystem::path log = QFile::encodeName(m_appData.filePath("TavioInstall.log")).toStdString();
    std::error_code error;
    if (hardLink)
        std::filesystem::create_hard_link(QFile::encodeName(victim).toStdString(), log, error);
    else
        std::filesystem::create_symlink(QFile::encodeName(victim).toStdString(), log, error);
    QVERIFY2(!error, error.message().c_str());

    WRITE_LOG("calc.exe & %s", "more");

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("@echo off\n"));
}

void TestLog::threadsNeverInterleave()
{
    const QByteArray a(900, 'a');
    const QByteArray b(900, 'b');
    auto writer = [](const QByteArray &text) {
        // The thread's function captures its own copy of the text. QThread::create returns a
        // thread not yet started, which the caller owns.
        return QThread::create([text] {
            for (int i = 0; i < 200; ++i)
                WRITE_LOG("%s", text.constData());
        });
    };
    QScopedPointer<QThread> first(writer(a));
    QScopedPointer<QThread> second(writer(b));
    first->start();
    second->start();
    QVERIFY(first->wait(30000));
    QVERIFY(second->wait(30000));

    QList<QByteArray> lines = logBytes().split('\n');
    // The piece after the final line end must be empty, or the last line was left incomplete. What
    // remains is 2 threads times 200 lines.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 400);
    for (const QByteArray &line : qAsConst(lines))
        QVERIFY2(line.endsWith("  " + a) || line.endsWith("  " + b), line.left(80).constData());
}

TAVIO_TEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
