#include "DebugCapture.h"
#include "TestMain.h"

#include "extract/TavioJlCompress.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <zlib.h>

#include <functional>

namespace {

// Where the hostile archives' absolute names and link point.
const QString EscapeFolder = QStringLiteral("/tmp/tavio-escaped");

constexpr uint HostWindows = 0;
constexpr uint HostUnix = 3;
constexpr quint32 WindowsDirectory = 0x10;
constexpr quint32 WindowsArchive = 0x20;

// One entry of an archive built by a test.
struct Entry
{
    QString name;
    QByteArray data;
    uint host = HostWindows;
    quint32 unixMode = 0;       // goes to the upper half of the external attributes
    bool stored = false;
};

// A sound archive of these entries. The hostile ones are data files
// (tests/data/archives).
QByteArray zipOf(const QList<Entry> &entries)
{
    QBuffer buffer;
    {
        QuaZip zip(&buffer);
        zip.setFileNameCodec("UTF-8");
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            return {};
        for (const Entry &e : entries) {
            zip.setOsCode(e.host);
            QuaZipNewInfo info(e.name);
            const quint32 dosAttr = e.name.endsWith('/') ? WindowsDirectory : WindowsArchive;
            info.externalAttr = (e.unixMode << 16) | (e.host == HostWindows ? dosAttr : 0);
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, e.stored ? 0 : Z_DEFLATED))
                return {};
            file.write(e.data);
            file.close();
        }
        zip.close();
    }
    return buffer.data();
}

// Every path under root, relative, folders with a trailing "/".
QStringList treeOf(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        paths << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "");
    }
    paths.sort();
    return paths;
}

// Where an escaping entry could land outside the test's folder: anywhere on
// the emulated computer, or on a real one the places its names point to.
QStringList systemTree()
{
    if (Platform::isEmulated())
        return treeOf(Platform::systemRoot());
    QStringList found;
    for (const QString &path : { QStringLiteral("C:/x"), QStringLiteral("/x"), QStringLiteral("C:x"), QDir::current().filePath("x") }) {
        if (QFileInfo::exists(path))
            found << path;
    }
    return found;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Compresses well and spans several buffers, so that a fault in moving data
// between buffers shows in the contents.
QByteArray largeContents()
{
    QByteArray text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "line " + QByteArray::number(i) + " of a library that deflates well\n";
    return randomBytes(700 * 1024) + text + randomBytes(333);
}

// The two ways an entry's data reaches its file: inflated in place from the
// mapped archive (the path form gives QuaZIP a file device of its own), or
// decoded by QuaZipFile (an archive object opened on a file name).
enum class Reader { InPlace, Decoded };

QStringList extract(Reader reader, const QString &archive, const QString &target)
{
    if (reader == Reader::InPlace)
        return Tavio::JlCompress::extractArchive(archive, target);
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    return Tavio::JlCompress::extractArchive(zip, target);
}

// A data table whose only column is the reader, with a row for each.
void addReaderColumn()
{
    QTest::addColumn<Reader>("reader");
    QTest::newRow("in place") << Reader::InPlace;
    QTest::newRow("decoded") << Reader::Decoded;
}

void addReaderRows(const char *name, const std::function<void(QTestData &)> &fill)
{
    fill(QTest::newRow(qPrintable(QString("%1, in place").arg(name))) << Reader::InPlace);
    fill(QTest::newRow(qPrintable(QString("%1, decoded").arg(name))) << Reader::Decoded);
}

constexpr QFile::Permissions ModeMask = QFile::Permissions(0x7077);

// The emulated computer keeps the Unix modes of extracted files; Windows
// keeps only whether a file is read-only.
bool keepsUnixModes()
{
    return Platform::isEmulated();
}

QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions() & ModeMask;
}

// What a new file gets from the system without any mode of its own.
QFile::Permissions defaultFileMode(const QString &folder)
{
    const QString probe = folder + "/.probe";
    writeFile(probe, "x");
    const QFile::Permissions mode = modeOf(probe);
    QFile::remove(probe);
    return mode;
}

} // namespace

Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(Reader)

class TestExtraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void payloadIntoEmptyFolder();
    void payloadOverEarlierInstallation();
    void contentsNamesAndOrder_data();
    void contentsNamesAndOrder();
    void fullDiskFails_data();
    void fullDiskFails();
    void reextractionReplacesReadOnlyFiles();
    void unwritableDestination_data();
    void unwritableDestination();
    void bareToleratedNameFails();
    void rollBackStopsAtFirstFolder();
    void permissions_data();
    void permissions();
    void soundArchive_data();
    void soundArchive();
    void hostileArchive_data();
    void hostileArchive();
    void foundArchive_data();
    void foundArchive();

private:
    QString archiveFile(const QByteArray &bytes) const;
    QStringList extractNothingEscaping(Reader reader, const QString &archive);

    QTemporaryDir m_root;
    QString m_work;
    QString m_target;
    int m_runs = 0;
};

void TestExtraction::initTestCase()
{
    QVERIFY(m_root.isValid());
}

void TestExtraction::init()
{
    // The target sits two levels down in a folder of its own, so an entry
    // that climbs out of it lands somewhere this test watches.
    m_work = m_root.filePath(QString::number(++m_runs));
    m_target = m_work + "/outer/target";
}

QString TestExtraction::archiveFile(const QByteArray &bytes) const
{
    const QString path = m_work + "/archive.zip";
    return writeFile(path, bytes) ? path : QString();
}

// The payload's names in archive order, as QuaZIP lists them.
QStringList payloadNames()
{
    QuaZip zip(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    zip.setFileNameCodec("UTF-8");
    return zip.open(QuaZip::mdUnzip) ? zip.getFileNameList() : QStringList();
}

QByteArray payloadEntry(const QString &name)
{
    QuaZip zip(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile entry(&zip);
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

void TestExtraction::payloadIntoEmptyFolder()
{
    const QStringList names = payloadNames();
    QCOMPARE(names.size(), 326);

    const QStringList written = Tavio::JlCompress::extractArchive(":/ReleaseBin/Tavio.zip", m_target);

    QCOMPARE(written.size(), 326);
    QCOMPARE(written.first(), m_target + "/bin/");
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(written.at(i), m_target + '/' + names.at(i));

    int folders = 0;
    for (const QString &name : names) {
        const QFileInfo info(m_target + '/' + name);
        if (name.endsWith('/')) {
            QVERIFY2(info.isDir(), qPrintable(name));
            ++folders;
        } else {
            QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(name));
        }
    }
    QCOMPARE(folders, 72);
    QCOMPARE(contentsOf(m_target + "/data/Corvane/sceneDefult/默认场景.json"),
             payloadEntry("data/Corvane/sceneDefult/默认场景.json"));

    // The payload's three programs (the two stand-ins and this build's
    // uninstaller) carry a Unix mode; nothing else does.
    if (!keepsUnixModes())
        return;
    const QFile::Permissions program = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions plain = defaultFileMode(m_target);
    QCOMPARE(modeOf(m_target + "/vc_redist.x86.exe"), program);
    QCOMPARE(modeOf(m_target + "/bin/32bit/CorvaneLite32.exe"), program);
    QCOMPARE(modeOf(m_target + "/CorvaneLiteUninstall.exe"), program);
    QCOMPARE(modeOf(m_target + "/bin/32bit/vcruntime140.dll"), plain);
}

void TestExtraction::payloadOverEarlierInstallation()
{
    QCOMPARE(Tavio::JlCompress::extractArchive(":/ReleaseBin/Tavio.zip", m_target).size(), 326);

    // An earlier installation: some files read-only, some changed, one the
    // user added, and the runtime library held by the running product.
    QStringList files;
    for (const QString &name : payloadNames()) {
        if (!name.endsWith('/'))
            files << name;
    }
    const QString runtime = m_target + "/bin/32bit/vcruntime140.dll";
    QVERIFY(QFile::remove(runtime));
    QVERIFY(QDir().mkpath(runtime + "/held"));
    for (int i = 0; i < files.size(); i += 7) {
        const QString path = m_target + '/' + files.at(i);
        if (path == runtime)
            continue;
        QVERIFY(writeFile(path, "from the earlier installation"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    QVERIFY(writeFile(m_target + "/data/Corvane/user.ini", "kept"));

    const QStringList written = Tavio::JlCompress::extractArchive(":/ReleaseBin/Tavio.zip", m_target);

    QCOMPARE(written.size(), 326);
    QVERIFY(written.contains(runtime));
    QVERIFY(QFileInfo(runtime + "/held").isDir());
    for (const QString &name : qAsConst(files)) {
        if (m_target + '/' + name != runtime)
            QVERIFY2(contentsOf(m_target + '/' + name) == payloadEntry(name), qPrintable(name));
    }
    QCOMPARE(contentsOf(m_target + "/data/Corvane/user.ini"), QByteArray("kept"));
}

void TestExtraction::fullDiskFails_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QByteArray>("contents");
    addReaderRows("one part", [](QTestData &row) { row << QByteArray("small"); });
    addReaderRows("many parts", [](QTestData &row) { row << largeContents(); });
}

// A write that falls short must fail the entry, even when it happens on the
// writing thread. A link to /dev/full standing where the file goes makes
// every write fail as on a full disk; it also shows that the half-written
// file is removed (here: the link itself, never what it points to).
void TestExtraction::fullDiskFails()
{
    QFETCH(Reader, reader);
    QFETCH(QByteArray, contents);
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("needs /dev/full");

    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/a.dll", contents },
        { "bin/b.dll", "b" },
    };
    QVERIFY(QDir().mkpath(m_target + "/bin"));
    QVERIFY(QFile::link("/dev/full", m_target + "/bin/a.dll"));

    QCOMPARE(extract(reader, archiveFile(zipOf(entries)), m_target), QStringList());
    QVERIFY(!QFileInfo(m_target + "/bin/a.dll").isSymLink());
    QVERIFY(!QFileInfo::exists(m_target + "/bin/b.dll"));
    QVERIFY(QFileInfo("/dev/full").exists());
}

void TestExtraction::contentsNamesAndOrder_data()
{
    addReaderColumn();
}

void TestExtraction::contentsNamesAndOrder()
{
    QFETCH(Reader, reader);
    const QByteArray large = largeContents();
    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/32bit/", {} },
        { "bin/32bit/app.exe", large },
        { "empty/", {} },
        { "empty/nested empty/", {} },
        { "data/Corvane/sceneDefult/默认场景.json", "{\"scene\": 1}" },
        { "no/folder/entries/file.txt", "parents made on the way" },
        { "zero.bin", {} },
        { "stored.bin", randomBytes(5000), HostWindows, 0, true },
    };
    const QStringList written = extract(reader, archiveFile(zipOf(entries)), m_target);

    QStringList expected;
    for (const Entry &e : entries)
        expected << m_target + '/' + e.name;
    QCOMPARE(written, expected);

    for (const Entry &e : entries) {
        const QString path = m_target + '/' + e.name;
        if (e.name.endsWith('/'))
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(e.name));
        else
            QVERIFY2(contentsOf(path) == e.data, qPrintable(e.name));
    }
}

void TestExtraction::reextractionReplacesReadOnlyFiles()
{
    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/a.dll", "new a" },
        { "bin/b.dll", "new b" },
    };
    const QString archive = archiveFile(zipOf(entries));
    QVERIFY(!Tavio::JlCompress::extractArchive(archive, m_target).isEmpty());

    const QString a = m_target + "/bin/a.dll";
    QVERIFY(writeFile(a, "old a, longer than the new one"));
    QVERIFY(QFile::setPermissions(a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(writeFile(m_target + "/bin/b.dll", "old b"));
    QVERIFY(writeFile(m_target + "/bin/user.cfg", "kept"));

    QCOMPARE(Tavio::JlCompress::extractArchive(archive, m_target).size(), 3);

    QCOMPARE(contentsOf(a), QByteArray("new a"));
    QCOMPARE(contentsOf(m_target + "/bin/b.dll"), QByteArray("new b"));
    QCOMPARE(contentsOf(m_target + "/bin/user.cfg"), QByteArray("kept"));
    // Made writable for its owner, and still readable by everyone.
    QVERIFY(QFileInfo(a).isWritable());
    if (keepsUnixModes())
        QCOMPARE(modeOf(a), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void TestExtraction::unwritableDestination_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("tolerated");

    QTest::newRow("runtime library in use") << "bin/32bit/vcruntime140.dll" << true;
    QTest::newRow("virtual camera in use") << "bin/32bit/CVNCam.dll" << true;
    QTest::newRow("any other file") << "bin/32bit/obs.dll" << false;
    QTest::newRow("other case") << "bin/VCRUNTIME140.dll" << false;
}

// A folder standing where a file should go cannot be opened for writing,
// whoever runs the test, just like a file a running process holds.
void TestExtraction::unwritableDestination()
{
    QFETCH(QString, blocked);
    QFETCH(bool, tolerated);

    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/first.txt", "first" },
        { "bin/32bit/", {} },
        { "bin/32bit/vcruntime140.dll", "runtime" },
        { "bin/32bit/CVNCam.dll", "camera" },
        { "bin/32bit/obs.dll", "core" },
        // Elsewhere: on Windows both names are one file.
        { "bin/VCRUNTIME140.dll", "runtime in capitals" },
        { "bin/last.txt", "last" },
    };
    QVERIFY(QDir().mkpath(m_target + '/' + blocked + "/in use"));

    const DebugCapture debug;
    const QStringList written = Tavio::JlCompress::extractArchive(archiveFile(zipOf(entries)), m_target);
    const QStringList debugLines = debug.lines();

    QVERIFY(QFileInfo::exists(m_target + '/' + blocked + "/in use"));
    QCOMPARE(contentsOf(m_target + "/bin/first.txt"), QByteArray("first"));
    QCOMPARE(contentsOf(m_target + "/bin/32bit/vcruntime140.dll").isEmpty(), blocked.endsWith("/vcruntime140.dll"));
    if (tolerated) {
        QCOMPARE(written.size(), entries.size());
        QVERIFY(written.contains(m_target + '/' + blocked));
        QCOMPARE(contentsOf(m_target + "/bin/last.txt"), QByteArray("last"));
        const QString excuse = QString("\"%1\"  no return false").arg(m_target + '/' + blocked);
        QVERIFY2(std::any_of(debugLines.cbegin(), debugLines.cend(), [&](const QString &line) { return line.endsWith(excuse); }),
                 qPrintable(debugLines.join('\n')));
    } else {
        QCOMPARE(written, QStringList());
        QVERIFY(!QFileInfo::exists(m_target + "/bin/last.txt"));
    }
}

void TestExtraction::bareToleratedNameFails()
{
    QuaZip zip(archiveFile(zipOf({ { "vcruntime140.dll", "runtime" } })));
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QVERIFY(zip.goToFirstFile());

    QVERIFY(QDir().mkpath(m_target + "/vcruntime140.dll"));
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_target));
    const bool bare = Tavio::JlCompress::extractFile(&zip, QString(), "vcruntime140.dll");
    const bool inFolder = Tavio::JlCompress::extractFile(&zip, "vcruntime140.dll", "./vcruntime140.dll");
    QDir::setCurrent(cwd);

    QVERIFY(!bare);
    QVERIFY(inFolder);
}

void TestExtraction::rollBackStopsAtFirstFolder()
{
    const QList<Entry> entries = {
        { "a.txt", "a" },
        { "b.txt", "b" },
        { "folder/", {} },
        { "c.txt", "c" },
        { "blocked.txt", "x" },
    };
    QVERIFY(QDir().mkpath(m_target + "/blocked.txt"));

    QCOMPARE(Tavio::JlCompress::extractArchive(archiveFile(zipOf(entries)), m_target), QStringList());
    QCOMPARE(treeOf(m_target), (QStringList{ "blocked.txt/", "c.txt", "folder/" }));
}

void TestExtraction::permissions_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("expected");   // -1: what the system gives a new file

    QTest::newRow("unix program") << QList<Entry>{ { "run.sh", "#!/bin/sh\n", HostUnix, 0100755 } } << 0755;
    QTest::newRow("unix private file") << QList<Entry>{ { "key", "k", HostUnix, 0100600 } } << 0600;
    QTest::newRow("unix read-only file") << QList<Entry>{ { "ro", "r", HostUnix, 0100444 } } << 0444;
    QTest::newRow("unix folder") << QList<Entry>{ { "dir/", {}, HostUnix, 040750 } } << 0750;
    QTest::newRow("unix entry without mode") << QList<Entry>{ { "plain", "p", HostUnix, 0 } } << -1;
    QTest::newRow("windows entry") << QList<Entry>{ { "plain", "p" } } << -1;
    QTest::newRow("windows entry, stray upper bits") << QList<Entry>{ { "plain", "p", HostWindows, 0777 } } << -1;
}

void TestExtraction::permissions()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(int, expected);

    const QStringList written = Tavio::JlCompress::extractArchive(archiveFile(zipOf(entries)), m_target);
    QCOMPARE(written.size(), 1);

    // Unix modes and QFile's permission flags share the layout of the
    // owner, group and other digits, four bits apart.
    const auto flagsOf = [](int mode) {
        return QFile::Permissions(((mode & 0700) << 6) | ((mode & 070) << 1) | (mode & 07)) & ModeMask;
    };
    const QFile::Permissions want = expected < 0 ? defaultFileMode(m_target) : flagsOf(expected);
    if (keepsUnixModes())
        QCOMPARE(modeOf(written.first()), want);
    else
        QCOMPARE(QFileInfo(written.first()).isWritable(), bool(want & QFile::WriteOwner));
}

// The archives in one folder of tests/data/archives, each with each reader.
void addArchiveRows(const QString &folder)
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("archive");
    const QDir data(QStringLiteral(":/testdata/archives/") + folder);
    for (const QString &name : data.entryList({ QStringLiteral("*.zip") }, QDir::Files)) {
        addReaderRows(qPrintable(QFileInfo(name).completeBaseName()),
                      [&](QTestData &row) { row << data.filePath(name); });
    }
}

void TestExtraction::soundArchive_data()
{
    addArchiveRows(QStringLiteral("sound"));
}

// Whole, in archive order, with what QuaZipFile decodes of each entry.
void TestExtraction::soundArchive()
{
    QFETCH(Reader, reader);
    QFETCH(QString, archive);

    const QString path = archiveFile(contentsOf(archive));
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList expected;
    QList<QByteArray> contents;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        expected << m_target + '/' + zip.getCurrentFileName();
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        contents << entry.readAll();
    }
    zip.close();

    const QStringList written = extract(reader, path, m_target);

    QCOMPARE(written, expected);
    for (int i = 0; i < written.size(); ++i) {
        if (!written.at(i).endsWith('/'))
            QVERIFY2(contentsOf(written.at(i)) == contents.at(i), qPrintable(written.at(i)));
    }
}

void TestExtraction::hostileArchive_data()
{
    addArchiveRows(QStringLiteral("hostile"));
}

void TestExtraction::hostileArchive()
{
    QFETCH(Reader, reader);
    QFETCH(QString, archive);

    QCOMPARE(extractNothingEscaping(reader, archive), QStringList());
}

void TestExtraction::foundArchive_data()
{
    addArchiveRows(QStringLiteral("found"));
}

// What the fuzzer once found: both readers come to the same result, and
// nothing lands outside the target.
void TestExtraction::foundArchive()
{
    if (!QTest::currentDataTag())
        QSKIP("no findings are kept yet");
    QFETCH(Reader, reader);
    QFETCH(QString, archive);

    const QStringList written = extractNothingEscaping(reader, archive);
    QVERIFY(QDir(m_target).removeRecursively());
    const Reader other = reader == Reader::InPlace ? Reader::Decoded : Reader::InPlace;
    QCOMPARE(extractNothingEscaping(other, archive), written);
}

// Extracts the archive and checks that it changed nothing outside the
// target and created no link; the written list, or nothing after a failed check.
QStringList TestExtraction::extractNothingEscaping(Reader reader, const QString &archive)
{
    const QString path = archiveFile(contentsOf(archive));
    if (!QDir().mkpath(m_target))
        return { QStringLiteral("no target") };
    const QStringList around = treeOf(m_root.path());
    const QStringList system = systemTree();

    const QStringList written = extract(reader, path, m_target);

    const QString inTarget = QDir(m_root.path()).relativeFilePath(m_target) + '/';
    QStringList aroundAfter = treeOf(m_root.path());
    aroundAfter.erase(std::remove_if(aroundAfter.begin(), aroundAfter.end(),
                                     [&](const QString &p) { return p.startsWith(inTarget) && p != inTarget; }),
                      aroundAfter.end());
    [&] {
        QCOMPARE(aroundAfter, around);
        QCOMPARE(systemTree(), system);
        QVERIFY(!QFileInfo::exists(EscapeFolder));
        for (const QString &p : treeOf(m_target))
            QVERIFY2(!QFileInfo(m_target + '/' + p).isSymLink(), qPrintable(p));
    }();
    return written;
}

TAVIO_TEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
