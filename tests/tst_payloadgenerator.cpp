// The payload generator's own parts: the exact-size deflate stream that lets
// the archive match its totals to the byte, and the layout table's checks.

#include "TestMain.h"

#include "ContentSynthesizer.h"
#include "DeflateEncoder.h"
#include "PayloadLayout.h"

#include <QTemporaryFile>
#include <QtTest>

class TestPayloadGenerator : public QObject
{
    Q_OBJECT

private slots:
    void deflateToSize_data();
    void deflateToSize();
    void layoutChecks_data();
    void layoutChecks();
};

void TestPayloadGenerator::deflateToSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("reachable");

    const QByteArray program = ContentSynthesizer::program(QStringLiteral("bin/test.dll"), 300000);
    // The sizes below are derived from the encoder's own result, so the rows follow any change in
    // how well it compresses.
    const qint64 deflated = DeflateEncoder::deflate(program).size();
    // Every remainder modulo 5, where the padding switches between block kinds.
    for (int extra = 20; extra < 26; ++extra)
        QTest::addRow("deflated + %d", extra) << program << deflated + extra << true;
    QTest::newRow("half stored") << program << (deflated + program.size()) / 2 << true;
    // Five stored blocks, the empty deflated head, the final block and padding.
    QTest::newRow("all stored") << program << qint64(program.size()) + 5 * 5 + 5 + 2 + 20 << true;
    QTest::newRow("below the deflated size") << program << deflated / 2 << false;
    // Padding has a limit too: a target of twice the data's size has to be refused, not filled up.
    QTest::newRow("beyond stored and padding") << program << qint64(program.size()) * 2 << false;

    const QByteArray text = ContentSynthesizer::text(QStringLiteral("data/zh-CN.ini"), 70000);
    QTest::newRow("text") << text << qint64(text.size()) / 2 << true;
}

void TestPayloadGenerator::deflateToSize()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, size);
    QFETCH(bool, reachable);
    QString error;
    const QByteArray stream = DeflateEncoder::deflateToSize(data, size, &error);
    if (!reachable) {
        // Failure is reported both ways, by an empty stream and by a message.
        QVERIFY(stream.isEmpty());
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(!stream.isEmpty(), qPrintable(error));
    QCOMPARE(qint64(stream.size()), size);
    // The right size alone proves little, because padding could reach it; the stream must also
    // give back the data.
    QVERIFY(DeflateEncoder::inflatesTo(stream, data));
}

void TestPayloadGenerator::layoutChecks_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("error");
    // A valid table that some rows break by adding one line: a folder, a file of fixed size, and
    // the one "*" file that takes the remaining size.
    const QString good = QStringLiteral("# tree\nbin/\nbin/a.dll 10 program\nbin/b.dll * program\n");
    QTest::newRow("valid") << good << QString();
    QTest::newRow("file before its folder")
            << QStringLiteral("bin/a.dll 10 program\nbin/\nbin/b.dll * program\n")
            << QStringLiteral("comes before its folder");
    QTest::newRow("folder before its parent")
            << QStringLiteral("bin/32bit/\nbin/\nbin/b.dll * program\n")
            << QStringLiteral("comes before its folder");
    // The second line for bin/a.dll has another kind, so the name alone has to count as the
    // duplicate.
    QTest::newRow("listed twice") << good + QStringLiteral("bin/a.dll 10 text\n")
                                  << QStringLiteral("listed twice");
    // Exactly one "*" line is required; none and two give the same message.
    QTest::newRow("no filler") << QStringLiteral("bin/\nbin/a.dll 10 program\n")
                               << QStringLiteral("remaining size");
    QTest::newRow("two fillers") << good + QStringLiteral("bin/c.dll * program\n")
                                 << QStringLiteral("remaining size");
    // This table and the next also lack a "*" line, so the faulty line has to be reported before
    // the missing filler.
    QTest::newRow("unknown kind") << QStringLiteral("bin/\nbin/a.dll 10 music\n")
                                  << QStringLiteral("unknown kind");
    QTest::newRow("bad size") << QStringLiteral("bin/\nbin/a.dll ten program\n")
                              << QStringLiteral("bad size");
}

void TestPayloadGenerator::layoutChecks()
{
    QFETCH(QString, table);
    QFETCH(QString, error);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(table.toUtf8());
    // Writes out the table before load() opens it by name; the file itself stays until the object
    // is destroyed.
    file.close();
    PayloadLayout layout;
    QString message;
    QCOMPARE(layout.load(file.fileName(), &message), error.isEmpty());
    // An empty expected error is contained in any message, so for the valid table only the result
    // of load() counts.
    QVERIFY2(message.contains(error), qPrintable(message));
}

TAVIO_TEST_GUILESS_MAIN(TestPayloadGenerator)
#include "tst_payloadgenerator.moc"
