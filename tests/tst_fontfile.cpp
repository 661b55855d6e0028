/*
 * Builds small font files in memory and checks which name FontFile::fullName reads from them, or
 * that it gives an empty string. Name records are laid out by nameTable() as a 'name' table, which
 * font() places behind a file header and a table directory. The data rows pair such bytes, or
 * bytes that are no font, with the expected result, and the test writes them to a temporary file
 * because the function takes a path.
 */
#include "TestMain.h"

#include "install/FontFile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 TrueType = 0x00010000;
constexpr quint32 OpenType = 0x4f54544f; // "OTTO"
constexpr quint32 Collection = 0x74746366; // "ttcf"
constexpr quint16 FullName = 4;
constexpr quint16 FamilyName = 1;

struct NameRecord
{
    quint16 platform;
    quint16 encoding;
    quint16 language;
    quint16 nameId;
    QByteArray text;
};

QByteArray utf16BigEndian(const QString &text)
{
    // Written byte by byte, since QDataStream would put a length in front of a QString. U+601D
    // becomes the bytes 60 1D.
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xff);
    }
    return bytes;
}

NameRecord windows(quint16 language, const QString &name, quint16 nameId = FullName)
{
    // Platform 3 with encoding 1 means UTF-16 text, and the language is then a Windows identifier
    // such as 0x0409 for US English.
    return { 3, 1, language, nameId, utf16BigEndian(name) };
}

NameRecord macintosh(const QByteArray &name)
{
    return { 1, 0, 0, FullName, name };
}

QByteArray nameTable(const QList<NameRecord> &records, int extraLength = 0)
{
    QByteArray table;
    QByteArray strings;
    QDataStream out(&table, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, as font files need. The last value is where the
    // strings start: three records give 6 + 12 * 3 = 42.
    out << quint16(0) << quint16(records.size()) << quint16(6 + 12 * records.size());
    for (const NameRecord &record : records) {
        // The offset is taken before the text is appended, so it points at this record's own
        // string. extraLength raises only the declared length: "Long" takes 8 bytes, and with 2
        // extra its record claims 10.
        out << record.platform << record.encoding << record.language << record.nameId
            << quint16(record.text.size() + extraLength) << quint16(strings.size());
        strings += record.text;
    }
    return table + strings;
}

// A font file with a dummy 'head' table and the given 'name' table.
QByteArray font(const QByteArray &names, quint32 version = TrueType)
{
    const QByteArray head(54, '\0');
    // The tables follow a 12-byte header and two 16-byte directory entries, so 'head' starts at 44
    // and 'name' at 44 + 54 = 98.
    const quint32 headOffset = 12 + 2 * 16;
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out << version << quint16(2) << quint16(32) << quint16(1) << quint16(0);
    out << quint32(0x68656164) << quint32(0) << headOffset << quint32(head.size());
    out << quint32(0x6e616d65) << quint32(0) << quint32(headOffset + head.size()) << quint32(names.size());
    return file + head + names;
}

} // namespace

class TestFontFile : public QObject
{
    Q_OBJECT

private slots:
    void fullName_data();
    void fullName();
};

void TestFontFile::fullName_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The US English record stands last, so taking the first record, or the first Windows one,
    // would fail the rows that use this table.
    const QByteArray english = nameTable({ macintosh("Mac Name"), windows(0x0407, QStringLiteral("Deutscher Name")),
                                           windows(0x0409, QStringLiteral("English Name")) });
    QTest::newRow("US English Windows record first") << font(english) << QStringLiteral("English Name");
    QTest::newRow("CFF outlines") << font(english, OpenType) << QStringLiteral("English Name");
    QTest::newRow("Windows record in Chinese")
        << font(nameTable({ macintosh("Mac Name"), windows(0x0804, QStringLiteral("思源 黑体")) }))
        << QStringLiteral("思源 黑体");
    QTest::newRow("Unicode record")
        << font(nameTable({ macintosh("Mac Name"), { 0, 3, 0, FullName, utf16BigEndian(QStringLiteral("Uni Name")) } }))
        << QStringLiteral("Uni Name");
    QTest::newRow("Macintosh record only") << font(nameTable({ macintosh("Mac Name") })) << QStringLiteral("Mac Name");
    QTest::newRow("zero padding")
        << font(nameTable({ windows(0x0409, QStringLiteral("Padded Name") + QChar(0) + QChar(0)) }))
        << QStringLiteral("Padded Name");

    QTest::newRow("family name only")
        << font(nameTable({ windows(0x0409, QStringLiteral("Family"), FamilyName) })) << QString();
    QTest::newRow("slash in the name") << font(nameTable({ windows(0x0409, QStringLiteral("A/B")) })) << QString();
    QTest::newRow("name beyond the table")
        << font(nameTable({ windows(0x0409, QStringLiteral("Long")) }, 2)) << QString();
    // The directory still declares the full length of 'name', which now runs four bytes past the
    // end of the file.
    QTest::newRow("table beyond the file") << font(english).chopped(4) << QString();
    QTest::newRow("collection") << font(english, Collection) << QString();
    QTest::newRow("text file") << QByteArray("just some text, not a font at all\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestFontFile::fullName()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("font.ttf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the buffered bytes, so the function finds the whole content when it opens
    // the path.
    file.close();

    QCOMPARE(FontFile::fullName(file.fileName()), expected);
}

TAVIO_TEST_GUILESS_MAIN(TestFontFile)
#include "tst_fontfile.moc"
