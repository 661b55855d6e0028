#include "DebugCapture.h"
#include "SmallVolume.h"
#include "TestMain.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/Extraction.h"
#include "extract/TavioJlCompress.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <zlib.h>

#include <atomic>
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

Tavio::ExtractionResult extractWith(Reader reader, const QString &archive, const QString &target,
                                    const Tavio::JlCompress::BeforeWrite &beforeWrite = {})
{
    if (reader == Reader::InPlace)
        return Tavio::JlCompress::extract(archive, target, beforeWrite);
    QuaZip zip(archive);
    zip.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    return Tavio::JlCompress::extract(zip, target, beforeWrite);
}

QStringList extract(Reader reader, const QString &archive, const QString &target)
{
    if (reader == Reader::InPlace)
        return Tavio::JlCompress::extractArchive(archive, target);
    QuaZip zip(archive);
    zip.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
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

using Failure = Tavio::ExtractionResult::Failure;

// The archive with the recorded checksum of the entry holding data made
// wrong, where the local header and the central directory record it.
QByteArray withWrongChecksum(QByteArray zip, const QByteArray &data)
{
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    QByteArray recorded(4, Qt::Uninitialized);
    qToLittleEndian(crc, recorded.data());
    QByteArray wrong(4, Qt::Uninitialized);
    qToLittleEndian(crc ^ 1, wrong.data());
    return zip.replace(recorded, wrong);
}

QStringList relativeTo(const QString &root, const QStringList &paths)
{
    QStringList relative;
    for (const QString &path : paths)
        relative << QDir(root).relativeFilePath(path);
    return relative;
}

// What a result says was left below root, held against what is there: every
// folder it created and file it wrote, and nothing new besides. Empty when
// they agree; else what differs.
QString mismatchOf(const Tavio::ExtractionResult &result, const QString &root, const QStringList &before)
{
    QStringList reported;
    for (const QString &folder : result.createdFolders)
        reported << QDir(root).relativeFilePath(folder) + '/';
    reported << relativeTo(root, result.writtenFiles);
    QStringList fresh;
    for (const QString &path : treeOf(root)) {
        if (!before.contains(path))
            fresh << path;
    }
    QStringList missing;
    for (const QString &path : qAsConst(reported)) {
        const QFileInfo info(root + '/' + path);
        if (!info.exists() || info.isDir() != path.endsWith('/'))
            missing << path;
        else
            fresh.removeAll(path);
    }
    if (missing.isEmpty() && fresh.isEmpty())
        return {};
    return QString("reported but not there: %1; there but not reported: %2").arg(missing.join(", "), fresh.join(", "));
}

// Whether every folder of the list comes after the folders above it that
// the list holds.
bool parentsFirst(const QStringList &folders)
{
    for (int i = 0; i < folders.size(); ++i) {
        const int parent = folders.indexOf(QFileInfo(folders.at(i)).path());
        if (parent > i)
            return false;
    }
    return true;
}

// Every entry below root with its kind, mode and contents, to compare two
// extractions.
QStringList stateOf(const QString &root)
{
    QStringList state;
    for (const QString &path : treeOf(root)) {
        const QFileInfo info(root + '/' + path);
        const QByteArray contents = info.isFile() ? contentsOf(info.filePath()) : QByteArray();
        state << QString("%1 %2 %3").arg(path, info.isSymLink() ? "link" : QString::number(int(modeOf(info.filePath())), 16),
                                          QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex());
    }
    return state;
}

// Makes a symbolic link, or skips the test where QFile::link makes another
// kind of link (a shell link on Windows).
bool makeSymbolicLink(const QString &target, const QString &link)
{
    return QDir().mkpath(QFileInfo(link).absolutePath()) && QFile::link(target, link)
           && QFileInfo(link).isSymbolicLink();
}

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Failure)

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
    void fullDisk_data();
    void fullDisk();
    void readOnlyMedium_data();
    void readOnlyMedium();
    void linkInTheWay_data();
    void linkInTheWay();
    void linkPlantedMeanwhile_data();
    void linkPlantedMeanwhile();
    void mountPoints();
    void announcements_data();
    void announcements();
    void failureMidway_data();
    void failureMidway();
    void entryLargerThanMemory_data();
    void entryLargerThanMemory();
    void entriesMeetingEarlierOnes_data();
    void entriesMeetingEarlierOnes();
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
    Tavio::ExtractionResult extractNothingEscaping(Reader reader, const QString &archive);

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
    zip.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    return zip.open(QuaZip::mdUnzip) ? zip.getFileNameList() : QStringList();
}

QByteArray payloadEntry(const QString &name)
{
    QuaZip zip(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    zip.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile entry(&zip);
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

void TestExtraction::payloadIntoEmptyFolder()
{
    const QStringList names = payloadNames();
    QCOMPARE(names.size(), 326);

    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(":/ReleaseBin/Tavio.zip", m_target);
    const QStringList written = result.written;

    QCOMPARE(written.size(), 326);
    QCOMPARE(written.first(), m_target + "/bin/");
    QStringList files;
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(written.at(i), m_target + '/' + names.at(i));
        if (!names.at(i).endsWith('/'))
            files << m_target + '/' + names.at(i);
    }
    // The files are written on all cores, and reported in archive order.
    QCOMPARE(result.writtenFiles, files);
    QCOMPARE(result.tolerated, QStringList());
    QCOMPARE(result.createdFolders.mid(0, 3), (QStringList{ m_work, m_work + "/outer", m_target }));
    QCOMPARE(result.createdFolders.size(), 3 + 72);
    QVERIFY(parentsFirst(result.createdFolders));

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

void TestExtraction::fullDisk_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<bool>("fullBefore");
    addReaderRows("fills up on the way", [](QTestData &row) { row << false; });
    addReaderRows("full before", [](QTestData &row) { row << true; });
}

// A write that falls short fails the entry, whether the disk fills up during
// it or was full before, and leaves no half-written file behind.
void TestExtraction::fullDisk()
{
    QFETCH(Reader, reader);
    QFETCH(bool, fullBefore);
    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/a.dll", randomBytes(512 * 1024) },
        { "bin/b.dll", "b" },
    };
    const QString archive = archiveFile(zipOf(entries));
    SmallVolume volume(256 * 1024);
    if (!volume.isMounted())
        QSKIP(qPrintable(volume.reason()));
    if (fullBefore)
        QVERIFY(volume.fill());
    const QString target = volume.filePath("target");

    const Tavio::ExtractionResult result = extractWith(reader, archive, target);

    QCOMPARE(result.failure, Failure::WriteFile);
    QCOMPARE(result.entryName, QString("bin/a.dll"));
    QCOMPARE(result.failedPath, target + "/bin/a.dll");
    QCOMPARE(result.fileError, QFileDevice::ResourceError);
    QVERIFY2(result.errorText.contains("No space left"), qPrintable(result.errorText));
    QCOMPARE(result.written, QStringList());
    QCOMPARE(result.writtenFiles, QStringList());
    QCOMPARE(result.createdFolders, (QStringList{ target, target + "/bin" }));
    QCOMPARE(treeOf(target), QStringList{ "bin/" });
}

void TestExtraction::readOnlyMedium_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<Failure>("failure");
    addReaderRows("new folder", [](QTestData &row) {
        row << QList<Entry>{ { "bin/", {} }, { "bin/a.dll", "a" } } << Failure::CreateFolder;
    });
    addReaderRows("new file", [](QTestData &row) { row << QList<Entry>{ { "a.dll", "a" } } << Failure::OpenFile; });
}

// The target is the medium's mount point itself, which is no link in the
// way; the system's own words say why nothing could be written.
void TestExtraction::readOnlyMedium()
{
    QFETCH(Reader, reader);
    QFETCH(QList<Entry>, entries);
    QFETCH(Failure, failure);
    const QString archive = archiveFile(zipOf(entries));
    SmallVolume volume;
    if (!volume.isMounted())
        QSKIP(qPrintable(volume.reason()));
    QVERIFY(volume.remountReadOnly());

    const Tavio::ExtractionResult result = extractWith(reader, archive, volume.path());

    QCOMPARE(result.failure, failure);
    QCOMPARE(result.failedPath, volume.path() + '/' + entries.first().name);
    QCOMPARE(result.fileError, failure == Failure::OpenFile ? QFileDevice::OpenError : QFileDevice::NoError);
    QVERIFY2(result.errorText.contains("Read-only file system"), qPrintable(result.errorText));
    QCOMPARE(result.createdFolders, QStringList());
    QCOMPARE(treeOf(volume.path()), QStringList());
}

void TestExtraction::linkInTheWay_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("link");     // below the target
    QTest::addColumn<QString>("pointsTo"); // below a folder outside it
    addReaderRows("folder below the target", [](QTestData &row) { row << "bin" << "folder"; });
    addReaderRows("folder in the middle", [](QTestData &row) { row << "bin/32bit" << "folder/32bit"; });
    addReaderRows("destination file", [](QTestData &row) { row << "bin/32bit/a.dll" << "file.dll"; });
    addReaderRows("destination naming a missing file", [](QTestData &row) { row << "bin/32bit/a.dll" << "missing.dll"; });
}

// Anyone may plant a link in a folder the installer, running as
// administrator, writes to: whatever the link leads to stays untouched.
void TestExtraction::linkInTheWay()
{
    QFETCH(Reader, reader);
    QFETCH(QString, link);
    QFETCH(QString, pointsTo);
    const QString outside = m_work + "/outside";
    QVERIFY(writeFile(outside + "/folder/32bit/a.dll", "outside"));
    QVERIFY(writeFile(outside + "/file.dll", "outside"));
    if (!makeSymbolicLink(outside + '/' + pointsTo, m_target + '/' + link))
        QSKIP("QFile::link makes no symbolic links here");
    const QStringList before = stateOf(outside);
    const QList<Entry> entries = {
        { "bin/", {} },
        { "bin/32bit/", {} },
        { "bin/32bit/a.dll", "payload" },
        { "bin/32bit/b.dll", "payload" },
    };

    const Tavio::ExtractionResult result = extractWith(reader, archiveFile(zipOf(entries)), m_target);

    QCOMPARE(result.failure, Failure::LinkInTheWay);
    QCOMPARE(result.failedPath, m_target + '/' + link);
    QCOMPARE(stateOf(outside), before);
    QVERIFY(QFileInfo(m_target + '/' + link).isSymbolicLink());
}

void TestExtraction::linkPlantedMeanwhile_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<bool>("existed");
    addReaderRows("where a new file goes", [](QTestData &row) { row << false; });
    addReaderRows("in place of an old file", [](QTestData &row) { row << true; });
}

// A link planted after the walk checked the way, just before the file is
// opened (here: while the file is announced), is found all the same.
void TestExtraction::linkPlantedMeanwhile()
{
    QFETCH(Reader, reader);
    QFETCH(bool, existed);
    const QString outside = m_work + "/outside.dll";
    QVERIFY(writeFile(outside, "outside"));
    const QString destination = m_target + "/bin/a.dll";
    if (existed)
        QVERIFY(writeFile(destination, "old"));
    bool planted = false;
    const auto plant = [&](const QString &path, bool isFolder) {
        if (!isFolder && path == destination)
            planted = QFile::remove(path) | makeSymbolicLink(outside, path);
    };

    const Tavio::ExtractionResult result =
        extractWith(reader, archiveFile(zipOf({ { "bin/", {} }, { "bin/a.dll", "payload" } })), m_target, plant);

    if (!QFileInfo(destination).isSymbolicLink())
        QSKIP("QFile::link makes no symbolic links here");
    QVERIFY(planted);
    QCOMPARE(result.failure, Failure::LinkInTheWay);
    QCOMPARE(result.failedPath, destination);
    QCOMPARE(contentsOf(outside), QByteArray("outside"));
}

// A drive mounted into a folder below the target leads elsewhere like a
// link; the target itself may be such a folder.
void TestExtraction::mountPoints()
{
    SmallVolume volume;
    if (!volume.isMounted())
        QSKIP(qPrintable(volume.reason()));

    QVERIFY(Tavio::JlCompress::extract(archiveFile(zipOf({ { "a.dll", "a" } })), volume.path()).ok());

    const QFileInfo mountPoint(volume.path());
    const QString archive = archiveFile(zipOf({ { mountPoint.fileName() + "/b.dll", "b" } }));
    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(archive, mountPoint.absolutePath());
    QCOMPARE(result.failure, Failure::LinkInTheWay);
    QCOMPARE(result.failedPath, volume.path());
    QCOMPARE(treeOf(volume.path()), QStringList{ "a.dll" });
}

void TestExtraction::announcements_data()
{
    addReaderColumn();
}

// The installation's journal hears of every folder before it is created and
// of every file before it is opened for writing, once, one call at a time,
// and of nothing that was there already.
void TestExtraction::announcements()
{
    QFETCH(Reader, reader);
    const QByteArray large = largeContents();
    QList<Entry> entries = {
        { "bin/", {} },
        { "bin/32bit/", {} },
        { "bin/32bit/app.exe", large },
        { "bin/old.dll", "replaces the old one" },
        { "bin/vcruntime140.dll", "in use" },
        { "data/deep/nested/file.txt", "made with its folders" },
        { "data/other.bin", large },
        { "empty/", {} },
    };
    // Many small files, for calls from two threads to meet.
    for (int i = 0; i < 24; ++i)
        entries.append({ QString("bin/part%1.dat").arg(i), QByteArray::number(i) });
    QVERIFY(writeFile(m_target + "/bin/old.dll", "old"));
    QVERIFY(QDir().mkpath(m_target + "/bin/vcruntime140.dll/in use"));

    struct Heard
    {
        QString path;
        bool isFolder;
        bool existed;
        bool parentExisted;
    };
    QList<Heard> heard;
    std::atomic<int> inside{ 0 };
    std::atomic<bool> overlapped{ false };
    const auto beforeWrite = [&](const QString &path, bool isFolder) {
        if (inside++ > 0)
            overlapped = true;
        heard.append({ path, isFolder, QFileInfo::exists(path), QFileInfo(QFileInfo(path).path()).isDir() });
        QThread::msleep(2); // room for a second call to come in
        --inside;
    };

    const Tavio::ExtractionResult result = extractWith(reader, archiveFile(zipOf(entries)), m_target, beforeWrite);

    QVERIFY(result.ok());
    QVERIFY(!overlapped);
    QStringList folders;
    QStringList files;
    for (const Heard &h : qAsConst(heard)) {
        QVERIFY2(h.parentExisted, qPrintable(h.path));
        QVERIFY2(!(h.isFolder && h.existed), qPrintable(h.path));
        (h.isFolder ? folders : files) << h.path;
    }
    const QStringList created = { m_target + "/bin/32bit", m_target + "/data", m_target + "/data/deep",
                                  m_target + "/data/deep/nested", m_target + "/empty" };
    QCOMPARE(result.createdFolders, created);
    QCOMPARE(folders, created);
    QCOMPARE(result.tolerated, QStringList{ m_target + "/bin/vcruntime140.dll" });
    files.sort();
    QStringList written = result.writtenFiles + result.tolerated;
    written.sort();
    QCOMPARE(files, written);
}

void TestExtraction::failureMidway_data()
{
    QTest::addColumn<Entry>("failing");
    QTest::addColumn<QString>("blocker"); // "folder", "file" or "link" standing at the failing entry's name
    QTest::addColumn<Failure>("failure");

    // The failure comes last: a large entry is inflated on one core while
    // the other writes the entries after it.
    const QByteArray large = largeContents().repeated(3);
    QTest::newRow("damaged data") << Entry{ "broken.bin", large } << QString() << Failure::Archive;
    QTest::newRow("file cannot be opened") << Entry{ "blocked.dll", "x" } << "folder" << Failure::OpenFile;
    QTest::newRow("folder cannot be made") << Entry{ "blocked/x.txt", "x" } << "file" << Failure::CreateFolder;
    QTest::newRow("link in the way") << Entry{ "blocked/x.txt", "x" } << "link" << Failure::LinkInTheWay;
    QTest::newRow("unsafe name") << Entry{ "blocked/x|y", "x" } << QString() << Failure::UnsafeEntry;
}

// Entries after the one that fails are inflated and written on other cores
// meanwhile, yet the disk ends as writing in archive order leaves it, which
// the decoding reader does one entry after the other: an older file after
// the failing entry keeps its contents, new files and folders after it are
// gone, and the result lists what is left.
void TestExtraction::failureMidway()
{
    QFETCH(Entry, failing);
    QFETCH(QString, blocker);
    QFETCH(Failure, failure);
    const bool slowFailure = failing.data.size() > 1024;
    const QList<Entry> entries = {
        { "old/", {} },
        { "old/before.txt", "new before" },
        { "first.bin", slowFailure ? QByteArray("small") : largeContents().repeated(3) },
        failing,
        { "old/after.txt", "new after" },
        { "late/", {} },
        { "late/new.txt", "new" },
        { "late/folder/", {} },
        { "late/folder/x.txt", "x" },
    };
    QByteArray zip = zipOf(entries);
    if (failure == Failure::Archive)
        zip = withWrongChecksum(zip, failing.data);

    QStringList states[2];
    QStringList results[2];
    for (const Reader reader : { Reader::InPlace, Reader::Decoded }) {
        const QString root = m_work + (reader == Reader::InPlace ? "/in-place" : "/decoded");
        const QString target = root + "/target";
        QVERIFY(writeFile(target + "/old/before.txt", "old before"));
        QVERIFY(writeFile(target + "/old/after.txt", "old after"));
        const QString blocked = target + "/blocked";
        if (blocker == "folder")
            QVERIFY(QDir().mkpath(blocked + ".dll/in use"));
        else if (blocker == "file")
            QVERIFY(writeFile(blocked, "in the way"));
        else if (blocker == "link" && !makeSymbolicLink(root, blocked))
            QSKIP("QFile::link makes no symbolic links here");
        const QStringList before = treeOf(root);

        const Tavio::ExtractionResult result = extractWith(reader, archiveFile(zip), target);

        QCOMPARE(result.failure, failure);
        QCOMPARE(result.entryName, failing.name);
        QVERIFY2(mismatchOf(result, root, before).isEmpty(), qPrintable(mismatchOf(result, root, before)));
        QCOMPARE(contentsOf(target + "/old/before.txt"), QByteArray("new before"));
        QCOMPARE(contentsOf(target + "/old/after.txt"), QByteArray("old after"));
        QVERIFY(!QFileInfo::exists(target + "/late"));
        states[int(reader)] = stateOf(target);
        results[int(reader)] << relativeTo(target, result.writtenFiles) << "|" << relativeTo(target, result.createdFolders)
                             << "|" << relativeTo(target, { result.failedPath });
    }
    QCOMPARE(states[int(Reader::InPlace)], states[int(Reader::Decoded)]);
    QCOMPARE(results[int(Reader::InPlace)], results[int(Reader::Decoded)]);
}

void TestExtraction::entriesMeetingEarlierOnes_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("kept"); // the file that ends there: name=contents
    // While one thread inflates the large entry, the other would write the
    // later copy, the larger one, first, unless the order of the archive
    // holds it back.
    const QByteArray large = largeContents();
    addReaderRows("same file twice", [&](QTestData &row) {
        row << QList<Entry>{ { "large.bin", large }, { "a.txt", "first" }, { "a.txt", "second, longer" } }
            << Failure::None << "a.txt=second, longer";
    });
    addReaderRows("file where a folder goes", [](QTestData &row) {
        row << QList<Entry>{ { "dir/", {} }, { "dir/x", "file" }, { "dir/x/y.txt", "y" } } << Failure::CreateFolder
            << "dir/x=file";
    });
}

// Entries are written on several threads, but one that meets an earlier
// entry's file comes after it, as in archive order.
void TestExtraction::entriesMeetingEarlierOnes()
{
    QFETCH(Reader, reader);
    QFETCH(QList<Entry>, entries);
    QFETCH(Failure, failure);
    QFETCH(QString, kept);

    const Tavio::ExtractionResult result = extractWith(reader, archiveFile(zipOf(entries)), m_target);

    QCOMPARE(result.failure, failure);
    if (failure != Failure::None)
        QCOMPARE(result.entryName, entries.last().name);
    const QStringList file = kept.split('=');
    QCOMPARE(contentsOf(m_target + '/' + file.first()), file.last().toUtf8());
}

void TestExtraction::entryLargerThanMemory_data()
{
    QTest::addColumn<bool>("damagedData");
    QTest::newRow("sound") << false;
    QTest::newRow("damaged") << true;
}

// An entry too large to be held whole is streamed, with the same checks.
void TestExtraction::entryLargerThanMemory()
{
    QFETCH(bool, damagedData);
    QByteArray contents = largeContents();
    while (contents.size() <= Tavio::Extraction::WholeEntryMemory)
        contents += contents.left(4 * 1024 * 1024);
    QByteArray zip = zipOf({ { "bin/", {} }, { "bin/huge.bin", contents } });
    if (damagedData)
        zip[zip.size() / 2] = char(zip.at(zip.size() / 2) ^ 0x20);

    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(archiveFile(zip), m_target);

    QCOMPARE(result.failure, damagedData ? Failure::Archive : Failure::None);
    if (damagedData)
        QVERIFY(!QFileInfo::exists(m_target + "/bin/huge.bin"));
    else
        QVERIFY(contentsOf(m_target + "/bin/huge.bin") == contents);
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
    // An earlier installation may still be running it.
    QTest::newRow("runtime installer in use") << "vc_redist.x86.exe" << true;
    QTest::newRow("runtime installer in a folder") << "bin/vc_redist.x86.exe" << false;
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
        { "bin/vc_redist.x86.exe", "not the runtime installer" },
        { "vc_redist.x86.exe", "runtime installer" },
        { "bin/last.txt", "last" },
    };
    QVERIFY(QDir().mkpath(m_target + '/' + blocked + "/in use"));

    const DebugCapture debug;
    const Tavio::ExtractionResult result = Tavio::JlCompress::extract(archiveFile(zipOf(entries)), m_target);
    const QStringList written = result.written;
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
        QCOMPARE(result.tolerated, QStringList{ m_target + '/' + blocked });
        QVERIFY(!result.writtenFiles.contains(m_target + '/' + blocked));
    } else {
        QCOMPARE(written, QStringList());
        QVERIFY(!QFileInfo::exists(m_target + "/bin/last.txt"));
        QCOMPARE(result.failure, Failure::OpenFile);
        QCOMPARE(result.failedPath, m_target + '/' + blocked);
        QCOMPARE(result.fileError, QFileDevice::OpenError);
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
    zip.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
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
    const QString name = QFileInfo(archive).fileName();
    const bool unsafe = name.startsWith("entry-") || name.startsWith("symbolic-link");

    const Tavio::ExtractionResult result = extractNothingEscaping(reader, archive);

    QCOMPARE(result.failure, unsafe ? Failure::UnsafeEntry : Failure::Archive);
    QCOMPARE(result.written, QStringList());
}

void TestExtraction::foundArchive_data()
{
    addArchiveRows(QStringLiteral("found"));
}

// What the fuzzer once found: both readers come to the same result and fail
// at the same entry, and nothing lands outside the target.
void TestExtraction::foundArchive()
{
    if (!QTest::currentDataTag())
        QSKIP("no findings are kept yet");
    QFETCH(Reader, reader);
    QFETCH(QString, archive);

    const Tavio::ExtractionResult result = extractNothingEscaping(reader, archive);
    QVERIFY(QDir(m_target).removeRecursively());
    const Reader other = reader == Reader::InPlace ? Reader::Decoded : Reader::InPlace;
    const Tavio::ExtractionResult otherResult = extractNothingEscaping(other, archive);
    QCOMPARE(otherResult.written, result.written);
    QCOMPARE(otherResult.failure, result.failure);
    QCOMPARE(otherResult.entryName, result.entryName);
}

// Extracts the archive and checks that it changed nothing outside the
// target, created no link and left what its result says.
Tavio::ExtractionResult TestExtraction::extractNothingEscaping(Reader reader, const QString &archive)
{
    const QString path = archiveFile(contentsOf(archive));
    if (!QDir().mkpath(m_target))
        return {};
    const QStringList around = treeOf(m_root.path());
    const QStringList system = systemTree();

    const Tavio::ExtractionResult result = extractWith(reader, path, m_target);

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
        QVERIFY2(mismatchOf(result, m_root.path(), around).isEmpty(), qPrintable(mismatchOf(result, m_root.path(), around)));
    }();
    return result;
}

TAVIO_TEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
