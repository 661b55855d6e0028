// The executable's Windows resources: the script compiles with the MinGW
// resource compiler, and the compiled resources hold the icon group, the
// version information and the manifest that requires elevation.

#include "TestMain.h"
#include "globalinclude.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

namespace {

// Turns a compiled .res file into a list of records and checks fields inside the raw bytes,
// without any Windows call. initTestCase() runs windres once and fills m_resources through
// readResources() and readId(). The test functions after it only read that list, picking their
// record with find(), so they do not depend on each other's order. The version record passes
// through readVersionBlock(), which flattens its tree into a map from key to bytes, and
// utf16Text() makes strings of those bytes.
const quint16 TypeIcon = 3;
const quint16 TypeGroupIcon = 14;
const quint16 TypeVersion = 16;
const quint16 TypeManifest = 24;
const quint16 ChineseSimplified = 0x0804;

// A resource type or name: a number, or a string when `text` is set.
struct ResourceId
{
    // Stays 0 when the id is a string, so a comparison with a nonzero number cannot match a string
    // id.
    quint16 number = 0;
    QString text;
};

struct Resource
{
    ResourceId type;
    ResourceId name;
    quint16 language = 0;
    // The bytes after the record's header, without the padding that follows them.
    QByteArray data;
};

// Rounds up to the next multiple of 4 and leaves a multiple as it is: 30 becomes 33 & ~3 = 32, and
// 32 becomes 35 & ~3 = 32.
int align4(int offset) { return (offset + 3) & ~3; }

// Reads the id at *at and moves *at just past it, so that two calls in a row yield the type and
// then the name. The caller aligns the offset afterwards.
ResourceId readId(const QByteArray &res, int *at)
{
    ResourceId id;
    const auto *p = reinterpret_cast<const uchar *>(res.constData());
    // The word 0xffff marks a number in the next word, four bytes in all. Otherwise this word is
    // already the first character of a string.
    if (qFromLittleEndian<quint16>(p + *at) == 0xffff) {
        id.number = qFromLittleEndian<quint16>(p + *at + 2);
        *at += 4;
        return id;
    }
    // The string ends at a zero word, which is not added to the text but is stepped over after the
    // loop.
    while (quint16 c = qFromLittleEndian<quint16>(p + *at)) {
        id.text += QChar(c);
        *at += 2;
    }
    *at += 2;
    return id;
}

// A .res file is a row of records: data size, header size, type, name,
// then version, flags and language, the data, each record 4-byte aligned.
QVector<Resource> readResources(const QByteArray &res)
{
    QVector<Resource> resources;
    const auto *p = reinterpret_cast<const uchar *>(res.constData());
    // 32 bytes is the smallest header, with both ids as numbers: 8 for the sizes, 4 for each id
    // and 16 for the fixed fields.
    for (int at = 0; at + 32 <= res.size();) {
        const quint32 dataSize = qFromLittleEndian<quint32>(p + at);
        const quint32 headerSize = qFromLittleEndian<quint32>(p + at + 4);
        int field = at + 8;
        Resource r;
        r.type = readId(res, &field);
        r.name = readId(res, &field);
        // The fixed fields start on a 4-byte boundary. With a numeric type and the name IDI_ICON1,
        // the ids end at 8 + 4 + 20 = 32, which needs no padding; a name one character shorter
        // ends at 30 and is padded to 32.
        field = align4(field);
        // Six bytes in, after the data version (4) and the memory flags (2).
        r.language = qFromLittleEndian<quint16>(p + field + 6);
        // The data is located by the header size in the record, not by where the field reading
        // stopped.
        r.data = res.mid(int(at + headerSize), int(dataSize));
        // A .res file opens with an empty record of 32 header bytes and no data. It is stepped
        // over here and kept out of the list.
        if (dataSize > 0)
            resources.append(r);
        at = align4(int(at + headerSize + dataSize));
    }
    return resources;
}

// Returns the first record of the type, or null when there is none. The pointer goes into the
// vector, so it holds only while the vector is unchanged.
const Resource *find(const QVector<Resource> &resources, quint16 type)
{
    for (const Resource &r : resources) {
        if (r.type.text.isEmpty() && r.type.number == type)
            return &r;
    }
    return nullptr;
}

// VS_VERSIONINFO is a tree of blocks: length, value length, type, a key in
// UTF-16, padding, the value, padding, the children. Collects the string
// values by key and the raw values of the other blocks.
void readVersionBlock(const QByteArray &data, int at, int end, QMap<QString, QByteArray> *values)
{
    // Siblings are walked by the loop and children by the recursion, all with offsets from the
    // start of the data, because the padding is counted from there. A key that occurs twice keeps
    // its last value.
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    while (at + 6 <= end) {
        const int length = qFromLittleEndian<quint16>(p + at);
        const int valueLength = qFromLittleEndian<quint16>(p + at + 2);
        const int isText = qFromLittleEndian<quint16>(p + at + 4);
        // A zero length would leave `at` where it is and the loop would never end.
        if (length == 0)
            break;
        int cursor = at + 6;
        QString key;
        while (quint16 c = qFromLittleEndian<quint16>(p + cursor)) {
            key += QChar(c);
            cursor += 2;
        }
        cursor = align4(cursor + 2);
        // The value length counts UTF-16 units for text and bytes for binary values, so a text
        // length of 5 means 10 bytes.
        const int valueBytes = isText ? valueLength * 2 : valueLength;
        values->insert(key, data.mid(cursor, valueBytes));
        cursor = align4(cursor + valueBytes);
        // In a block without children the cursor has already reached the block's end, and the call
        // returns at once.
        readVersionBlock(data, cursor, at + length, values);
        at = align4(at + length);
    }
}

QString utf16Text(const QByteArray &bytes)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    // The stored value length can include the terminating zero, which would make the comparison
    // with a plain string fail.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace

// Qt Test calls initTestCase() before the other slots, and versionInformation() once for each row
// of versionInformation_data().
class TestWindowsResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconGroup();
    void versionInformation_data();
    void versionInformation();
    void manifestRequiresAdministrator();

private:
    QTemporaryDir m_dir;
    QVector<Resource> m_resources;
};

void TestWindowsResources::initTestCase()
{
    // The tool's path comes from the build as a macro; an empty one skips the whole class, since a
    // skip in initTestCase() covers all its tests.
    const QString windres = QStringLiteral(TAVIO_WINDRES);
    if (windres.isEmpty())
        QSKIP("i686-w64-mingw32-windres is not installed");
    const QString script = QStringLiteral(TAVIO_RC_SCRIPT);
    const QString output = m_dir.filePath(QStringLiteral("TavioInstall.res"));
    QProcess process;
    // The script's own folder, so that it finds the icon and the manifest.
    process.setWorkingDirectory(QFileInfo(script).absolutePath());
    // Without the MinGW compiler, windres preprocesses with the plain cpp.
    process.start(windres, { QStringLiteral("--preprocessor=cpp"), QStringLiteral("--preprocessor-arg=-xc"),
                             QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"),
                             QStringLiteral("-o"), output });
    // Also false when windres could not be started, so the exit code below is read only after a
    // real run.
    QVERIFY(process.waitForFinished());
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QFile res(output);
    QVERIFY(res.open(QIODevice::ReadOnly));
    m_resources = readResources(res.readAll());
    // A failure here keeps the other tests from running on an empty list.
    QVERIFY(!m_resources.isEmpty());
}

void TestWindowsResources::iconGroup()
{
    const Resource *group = find(m_resources, TypeGroupIcon);
    QVERIFY(group);
    QCOMPARE(group->name.text, QStringLiteral("IDI_ICON1"));
    QCOMPARE(group->language, ChineseSimplified);
    // The group is a 6-byte header (reserved, type, count) followed by 14-byte entries, so the
    // first entry starts at offset 6 with its width and height.
    const auto *p = reinterpret_cast<const uchar *>(group->data.constData());
    QCOMPARE(qFromLittleEndian<quint16>(p + 2), quint16(1));     // an icon group
    QCOMPARE(qFromLittleEndian<quint16>(p + 4), quint16(1));     // with one image
    QCOMPARE(int(p[6]), 48);
    QCOMPARE(int(p[7]), 48);
    QCOMPARE(qFromLittleEndian<quint16>(p + 12), quint16(32));   // bits per pixel

    // The entry's last field, at 6 + 12 = 18, is the number under which the image itself is stored
    // as a separate icon resource.
    const quint16 imageId = qFromLittleEndian<quint16>(p + 18);
    bool found = false;
    for (const Resource &r : m_resources) {
        if (r.type.number == TypeIcon && r.name.number == imageId) {
            const auto *bmp = reinterpret_cast<const uchar *>(r.data.constData());
            // The image starts with a BITMAPINFOHEADER: width at offset 4, bits per pixel at 14.
            // These must agree with what the group entry says.
            QCOMPARE(qFromLittleEndian<qint32>(bmp + 4), 48);
            QCOMPARE(qFromLittleEndian<quint16>(bmp + 14), quint16(32));
            found = true;
        }
    }
    QVERIFY(found);
}

void TestWindowsResources::versionInformation_data()
{
    // The expected values come from the build's macros and the Product constants, so a script that
    // falls behind them fails here.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("FileDescription") << "FileDescription" << QStringLiteral(TAVIO_RC_DESCRIPTION);
    QTest::newRow("ProductName") << "ProductName" << Product::Brand;
    QTest::newRow("LegalTrademarks") << "LegalTrademarks" << Product::Brand;
    QTest::newRow("InternalName") << "InternalName" << QStringLiteral(TAVIO_RC_FILE_NAME);
    QTest::newRow("OriginalFilename") << "OriginalFilename" << QStringLiteral(TAVIO_RC_FILE_NAME);
    QTest::newRow("FileVersion") << "FileVersion" << Product::Version;
    QTest::newRow("ProductVersion") << "ProductVersion" << Product::Version;
}

void TestWindowsResources::versionInformation()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const Resource *version = find(m_resources, TypeVersion);
    QVERIFY(version);
    QMap<QString, QByteArray> values;
    readVersionBlock(version->data, 0, version->data.size(), &values);

    // The string table's own key is its language and code page in hex, 0804 and 04b0, the same
    // pair that Translation holds as numbers.
    QVERIFY(values.contains(QStringLiteral("080404b0")));
    QCOMPARE(utf16Text(values.value(key)), value);
    QVERIFY(!utf16Text(values.value(QStringLiteral("CompanyName"))).isEmpty());
    QVERIFY(!utf16Text(values.value(QStringLiteral("LegalCopyright"))).isEmpty());

    const QByteArray translation = values.value(QStringLiteral("Translation"));
    QCOMPARE(translation, QByteArray("\x04\x08\xb0\x04", 4));    // 0x0804, code page 1200

    // VS_FIXEDFILEINFO: signature, structure version, file and product
    // versions (the product's three numbers and 0, two to a DWORD), flags
    // mask, flags, OS, file type.
    const QStringList numbers = Product::Version.split(QLatin1Char('.'));
    QCOMPARE(numbers.size(), 3);
    // For a version 1.2.3, high is 0x00010002 and low is 0x00030000.
    const quint32 high = numbers.at(0).toUInt() << 16 | numbers.at(1).toUInt();
    const quint32 low = numbers.at(2).toUInt() << 16;
    // The pointer outlives the temporary byte array because the map still holds the same shared
    // data.
    const auto *fixed = reinterpret_cast<const uchar *>(values.value(QStringLiteral("VS_VERSION_INFO")).constData());
    QCOMPARE(qFromLittleEndian<quint32>(fixed), quint32(0xfeef04bd));
    QCOMPARE(qFromLittleEndian<quint32>(fixed + 8), high);
    QCOMPARE(qFromLittleEndian<quint32>(fixed + 12), low);
    QCOMPARE(qFromLittleEndian<quint32>(fixed + 16), high);
    QCOMPARE(qFromLittleEndian<quint32>(fixed + 20), low);
    QCOMPARE(qFromLittleEndian<quint32>(fixed + 36), quint32(1));  // VFT_APP
}

void TestWindowsResources::manifestRequiresAdministrator()
{
    const Resource *manifest = find(m_resources, TypeManifest);
    QVERIFY(manifest);
    // Windows takes the manifest for starting a program from resource number 1.
    QCOMPARE(manifest->name.number, quint16(1));
    QXmlStreamReader xml(manifest->data);
    int levels = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
                && xml.name() == QLatin1String("requestedExecutionLevel")) {
            QCOMPARE(xml.attributes().value(QLatin1String("level")).toString(), QStringLiteral("requireAdministrator"));
            QCOMPARE(xml.attributes().value(QLatin1String("uiAccess")).toString(), QStringLiteral("false"));
            ++levels;
        }
    }
    // atEnd() is also true after a parse error, so a broken manifest ends the loop and is told
    // apart only here.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Catches a missing element, for which the comparisons in the loop would never run, as well as
    // a repeated one.
    QCOMPARE(levels, 1);
}

TAVIO_TEST_GUILESS_MAIN(TestWindowsResources)
#include "tst_windowsresources.moc"
