// The solid payload: made from a ZIP by the build's writer (tools/solid),
// read by the extraction with the ZIP path's guarantees.

#include "TestMain.h"

#include "SolidWriter.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/SolidArchive.h"
#include "extract/TavioJlCompress.h"
#include "payload/PayloadListing.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

using Failure = Tavio::ExtractionResult::Failure;
using Entries = QVector<SolidWriter::Entry>;

// Small frames, so that files go on from one frame into the next.
const SolidWriter::Options SmallFrames = { 3, 64 * 1024 };

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Folders, an empty file, a non-ASCII name, files within one frame and one
// across several, modes.
Entries soundEntries()
{
    return {
        { "bin/", 040755, {} },
        { "bin/32bit/", 0, {} },
        { "bin/32bit/program.exe", 0100755, randomBytes(150 * 1024, 1) },
        { "bin/32bit/vcruntime140.dll", 0, randomBytes(20 * 1024, 2) },
        { "data/Corvane/sceneDefult/默认场景.json", 0100644, QByteArray("{ \"scene\": 1 }") },
        { "empty.txt", 0, {} },
        { "readme.txt", 0100444, QByteArray(5000, 'r') },
    };
}

// Every file under root with its contents, and every folder with a
// trailing "/".
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (it.fileInfo().isDir())
            tree.insert(QDir(root).relativeFilePath(path) + '/', {});
        else
            tree.insert(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return tree;
}

QMap<QString, QByteArray> treeOf(const Entries &entries)
{
    QMap<QString, QByteArray> tree;
    for (const SolidWriter::Entry &entry : entries) {
        tree.insert(entry.name, entry.data);
        for (int slash = entry.name.indexOf('/'); slash > 0 && slash + 1 < entry.name.size(); slash = entry.name.indexOf('/', slash + 1))
            tree.insert(entry.name.left(slash + 1), {});
    }
    return tree;
}

// Byte positions in a solid payload, for the tests that damage one.
qint64 listingStart() { return 28; }
qint64 framesStart(const QByteArray &solid)
{
    return listingStart() + qint64(qFromLittleEndian<quint64>(solid.constData() + 20));
}

} // namespace

class TestSolidExtraction : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writesTheListing();
    void sameFilesAsTheZip();
    void announcesBeforeWriting();
    void toleratesFilesInUse();
    void refusesHostileEntries_data();
    void refusesHostileEntries();
    void refusesDamagedPayloads_data();
    void refusesDamagedPayloads();
    void keepsOlderFilesOnDamage();
    void extractsOneEntry_data();
    void extractsOneEntry();

private:
    QString payloadFile(const QByteArray &bytes);

    QTemporaryDir m_root;
    QString m_work;
    QString m_target;
    int m_runs = 0;
};

void TestSolidExtraction::init()
{
    QVERIFY(m_root.isValid());
    m_work = m_root.filePath(QString::number(++m_runs));
    m_target = m_work + "/outer/target";
    QVERIFY(QDir().mkpath(m_work));
}

QString TestSolidExtraction::payloadFile(const QByteArray &bytes)
{
    QFile file(m_work + "/payload.solid");
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
}

// The files come out whole in the listing's order, the folders first, then
// the files by extension and name; each with its mode where one was given.
void TestSolidExtraction::writesTheListing()
{
    const Entries entries = SolidWriter::ordered(soundEntries());
    const QByteArray solid = SolidWriter::write(entries, SmallFrames);
    QVERIFY(solid.size() > 0);

    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(payloadFile(solid), m_target);
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QStringList expected;
    for (const SolidWriter::Entry &entry : entries)
        expected << m_target + '/' + entry.name;
    QCOMPARE(result.written, expected);
    QCOMPARE(result.written.mid(0, 2), (QStringList{ m_target + "/bin/", m_target + "/bin/32bit/" }));
    QCOMPARE(result.written.at(2), m_target + "/bin/32bit/vcruntime140.dll");
    QCOMPARE(treeOf(m_target), treeOf(entries));
    const QFile::Permissions notUser = QFile::Permissions(0x7077);
    QCOMPARE(QFile::permissions(m_target + "/readme.txt") & notUser, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QVERIFY(QFile::permissions(m_target + "/bin/32bit/program.exe") & QFile::ExeOwner);

    // The listing the pre-install checks read.
    const PayloadListing listing(m_work + "/payload.solid");
    QVERIFY(listing.isValid());
    QCOMPARE(listing.names().size(), entries.size());
    QCOMPARE(listing.entries().at(3).unpackedSize, qint64(entries.at(3).data.size()));
}

// The embedded ZIP payload and the solid payload made from it give the same
// tree.
void TestSolidExtraction::sameFilesAsTheZip()
{
    const QString zip = m_work + "/Tavio.zip";
    QVERIFY(QFile::copy(":/ReleaseBin/Tavio.zip", zip));
    Entries entries;
    QString error;
    QVERIFY2(SolidWriter::readZip(zip, Tavio::ArchiveNameCodec::instance(), entries, error), qPrintable(error));
    const QString solid = payloadFile(SolidWriter::write(SolidWriter::ordered(entries), SmallFrames));

    QVERIFY(Tavio::JlCompress::extract(zip, m_work + "/from-zip").ok());
    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(solid, m_work + "/from-solid");
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QCOMPARE(result.written.size(), entries.size());
    QCOMPARE(treeOf(m_work + "/from-solid"), treeOf(m_work + "/from-zip"));
}

// Each folder and file is announced once, before it is made, a folder
// before what is in it.
void TestSolidExtraction::announcesBeforeWriting()
{
    const QString payload = payloadFile(SolidWriter::write(SolidWriter::ordered(soundEntries()), SmallFrames));
    QStringList announced;
    const auto beforeWrite = [&](const QString &path, bool isFolder) {
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        announced << QDir::cleanPath(path) + (isFolder ? "/" : "");
    };
    QVERIFY(Tavio::JlCompress::extract(payload, m_target, beforeWrite).ok());
    QCOMPARE(announced.size(), QSet<QString>(announced.cbegin(), announced.cend()).size());
    QVERIFY(announced.indexOf(m_target + "/bin/") < announced.indexOf(m_target + "/bin/32bit/"));
    QVERIFY(announced.indexOf(m_target + "/bin/32bit/") < announced.indexOf(m_target + "/bin/32bit/program.exe"));
    QVERIFY(announced.contains(m_target + "/data/Corvane/sceneDefult/"));
    QVERIFY(announced.contains(m_target + "/empty.txt"));
}

// A running product's library that cannot be opened stays as it is; any
// other file that cannot be opened fails the extraction.
void TestSolidExtraction::toleratesFilesInUse()
{
    const QString payload = payloadFile(SolidWriter::write(SolidWriter::ordered(soundEntries()), SmallFrames));
    QVERIFY(QDir().mkpath(m_target + "/bin/32bit/vcruntime140.dll/in use"));
    Tavio::ExtractionResult result = Tavio::JlCompress::extract(payload, m_target);
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QCOMPARE(result.tolerated, QStringList{ m_target + "/bin/32bit/vcruntime140.dll" });
    QVERIFY(QFileInfo::exists(m_target + "/readme.txt"));

    QVERIFY(QDir().mkpath(m_target + "/readme.txt.blocked"));
    // Read-only as listed: Windows deletes no read-only file.
    QVERIFY(QFile::setPermissions(m_target + "/readme.txt", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::remove(m_target + "/readme.txt"));
    QVERIFY(QDir().rename(m_target + "/readme.txt.blocked", m_target + "/readme.txt"));
    result = Tavio::JlCompress::extract(payload, m_target);
    QCOMPARE(result.failure, Failure::OpenFile);
    QCOMPARE(result.entryName, QStringLiteral("readme.txt"));
}

void TestSolidExtraction::refusesHostileEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("mode");
    QTest::newRow("climbs out") << "../escaped.txt" << 0u;
    QTest::newRow("absolute") << "/tmp/tavio-solid-escaped.txt" << 0u;
    QTest::newRow("drive") << "C:escaped.txt" << 0u;
    QTest::newRow("resource") << ":escaped.txt" << 0u;
    QTest::newRow("device name") << "bin/con.txt" << 0u;
    QTest::newRow("forbidden character") << "bin/a|b.txt" << 0u;
    QTest::newRow("symbolic link") << "bin/link" << 0120777u;
}

// The entry fails before anything is made for it; what came before it and
// nothing outside the target is left.
void TestSolidExtraction::refusesHostileEntries()
{
    QFETCH(QString, name);
    QFETCH(quint32, mode);
    const Entries entries = { { "bin/", 0, {} }, { "bin/before.txt", 0, "before" }, { name, mode, "/etc/passwd" },
                              { "bin/after.txt", 0, "after" } };
    const QString payload = payloadFile(SolidWriter::write(entries, SmallFrames));
    const QStringList outsideBefore = QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(payload, m_target);
    QCOMPARE(result.failure, Failure::UnsafeEntry);
    QCOMPARE(result.entryName, name);
    QVERIFY(result.written.isEmpty());
    QCOMPARE(treeOf(m_target).keys(), (QStringList{ "bin/", "bin/before.txt" }));
    QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             QStringList{ "outer" } + outsideBefore);
    QVERIFY(!QFileInfo::exists("/tmp/tavio-solid-escaped.txt"));
}

void TestSolidExtraction::refusesDamagedPayloads_data()
{
    const QByteArray sound = SolidWriter::write(soundEntries(), SmallFrames);
    const auto changed = [&sound](qint64 at, const QByteArray &bytes) {
        QByteArray copy = sound;
        return copy.replace(int(at), bytes.size(), bytes);
    };
    const auto withField = [&](qint64 at, auto value) {
        char bytes[sizeof(value)];
        qToLittleEndian(value, bytes);
        return changed(at, QByteArray(bytes, sizeof(value)));
    };
    // The frame table ends the listing, a row of packed and unpacked size
    // for each frame; the last entry's CRC-32 comes just before it.
    const qint64 frameTable = framesStart(sound) - 16 * qint64(qFromLittleEndian<quint32>(sound.constData() + 16));
    const qint64 lastFrameRow = framesStart(sound) - 16;
    const qint64 firstFrameByte = framesStart(sound) + 8;

    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("listed"); // whether the listing reads at all
    QTest::newRow("cut off") << sound.left(sound.size() - 1) << false;
    QTest::newRow("bytes after the end") << sound + "x" << false;
    QTest::newRow("another version") << withField(8, quint32(2)) << false;
    QTest::newRow("more entries than listed") << withField(12, quint32(100)) << false;
    QTest::newRow("frame larger than the limit")
        << withField(lastFrameRow + 8, quint64(Tavio::SolidArchive::FrameLimit + 1)) << false;
    QTest::newRow("frames shorter than the files") << withField(lastFrameRow + 8, quint64(1)) << false;
    QTest::newRow("frame data damaged") << changed(firstFrameByte, "\xff\xff\xff\xff") << true;
    QTest::newRow("checksum wrong") << changed(frameTable - 1, "\x01") << true;
}

// Nothing is left that the damage touched: a listing that does not add up
// is refused before anything is made; damaged data fail their entry.
void TestSolidExtraction::refusesDamagedPayloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, listed);
    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(payloadFile(payload), m_target);
    QCOMPARE(result.failure, Failure::Archive);
    QVERIFY(result.written.isEmpty());
    if (!listed) {
        QVERIFY(!QFileInfo::exists(m_target));
        QCOMPARE(result.failedPath, m_work + "/payload.solid");
    }
    for (const QString &file : result.writtenFiles)
        QVERIFY(QFileInfo::exists(file));
}

// A file whose data turn out damaged leaves the older file at its place as
// it was, whether its data lie in one frame (checked before anything is
// written) or go on into the next (checked as they are written under a
// temporary name).
void TestSolidExtraction::keepsOlderFilesOnDamage()
{
    const Entries entries = { { "small.txt", 0, "fresh small" }, { "large.bin", 0, randomBytes(200 * 1024, 3) } };
    for (const QString &name : { QStringLiteral("small.txt"), QStringLiteral("large.bin") }) {
        QByteArray solid = SolidWriter::write(entries, SmallFrames);
        // The CRC-32 of the entry, the last field of its listing row.
        const qint64 row = solid.indexOf(name.toUtf8()) + name.toUtf8().size() + 4 + 8;
        solid[int(row)] = char(solid[int(row)] ^ 1);
        QVERIFY(QDir().mkpath(m_target));
        QFile older(m_target + '/' + name);
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
        older.close();

        const Tavio::ExtractionResult result = Tavio::JlCompress::extract(payloadFile(solid), m_target);
        QCOMPARE(result.failure, Failure::Archive);
        QCOMPARE(result.entryName, name);
        QCOMPARE(treeOf(m_target).value(name), QByteArray("older"));
    }
}

void TestSolidExtraction::extractsOneEntry_data()
{
    const QByteArray sound = SolidWriter::write(soundEntries(), SmallFrames);
    // The last entry's CRC-32 comes just before the frame table.
    const qint64 frameTable = framesStart(sound) - 16 * qint64(qFromLittleEndian<quint32>(sound.constData() + 16));
    QByteArray wrongChecksum = sound;
    wrongChecksum[int(frameTable - 1)] = char(wrongChecksum.at(int(frameTable - 1)) ^ 1);

    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("a file across frames") << sound << "bin/32bit/program.exe" << true << randomBytes(150 * 1024, 1);
    QTest::newRow("a non-ASCII name") << sound << "data/Corvane/sceneDefult/默认场景.json" << true
                                      << QByteArray("{ \"scene\": 1 }");
    QTest::newRow("an empty file") << sound << "empty.txt" << true << QByteArray();
    QTest::newRow("a folder") << sound << "bin/" << false << QByteArray();
    QTest::newRow("not in the payload") << sound << "missing.txt" << false << QByteArray();
    QTest::newRow("checksum wrong") << wrongChecksum << "readme.txt" << false << QByteArray();
}

// One file of the payload, for a program to run elevated: its data checked,
// nothing left behind when they cannot be written whole.
void TestSolidExtraction::extractsOneEntry()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, entry);
    QFETCH(bool, written);
    QFETCH(QByteArray, data);
    QVERIFY(QDir().mkpath(m_target));
    const QString copy = m_target + "/copy";

    QCOMPARE(Tavio::JlCompress::extractEntry(payloadFile(payload), entry, copy), written);
    QFile file(copy);
    QCOMPARE(file.exists(), written);
    if (written) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);
    }
}

TAVIO_TEST_GUILESS_MAIN(TestSolidExtraction)
#include "tst_solidextraction.moc"
