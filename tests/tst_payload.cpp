// The payload archives: the small one embedded at the installer's resource
// path, and both generated archives checked against the ZIP format rules the
// installer relies on.

#include "TestMain.h"

#include "platform/Platform.h"

#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

const QString EmbeddedArchive = QStringLiteral(":/ReleaseBin/Tavio.zip");
const QString SceneTemplate = QStringLiteral("data/Corvane/sceneDefult/默认场景.json");

// One member as its central and local headers describe it.
struct RawMember
{
    // The undecoded bytes of the central header. A trailing slash marks a folder, which format()
    // relies on.
    QByteArray name;
    // The high byte is the host system, 0 for DOS and 3 for Unix; it decides whether the upper
    // half of the attributes means anything.
    quint16 madeBy = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    // DOS attributes in the low 16 bits, the Unix mode in the high 16 bits.
    quint32 attributes = 0;
    QByteArray extra;
    bool localMatches = false;  // the local header repeats the central one
    bool contiguous = false;    // the data ends where the next member starts
};

// readRaw() has no error result: an archive it cannot read comes back without members, which fails
// the member count in format().
struct RawArchive
{
    QVector<RawMember> members;
    // Starts at a value that format() rejects, so a length that was never read cannot pass for "no
    // comment".
    quint16 commentLength = 0xffff;
    qint64 fileSize = 0;
};

// ZIP fields are little-endian and may lie at odd addresses; qFromLittleEndian reads from a
// pointer without needing alignment.
quint16 u16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

// Reads the headers straight from the bytes, since QuaZIP hides the fields
// that matter here (version needed, flags, the local headers).
RawArchive readRaw(const QString &fileName)
{
    RawArchive archive;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return archive;
    archive.fileSize = file.size();
    // The mapping ends when the file closes on return, so the names and extra fields below are
    // copied into byte arrays of their own.
    const uchar *data = file.map(0, file.size());
    // The end record takes 22 bytes when no archive comment follows it. Its signature is looked
    // for at that one place, with no search backwards.
    const uchar *end = data + file.size() - 22;
    if (!data || u32(end) != 0x06054b50)
        return archive;
    archive.commentLength = u16(end + 20);
    const quint16 count = u16(end + 10);
    const quint32 centralStart = u32(end + 16);
    const uchar *c = data + centralStart;
    // Each central header is 46 fixed bytes followed by name, extra field and comment, so the next
    // one can only be found by adding up this one's lengths.
    for (int i = 0; i < count; ++i) {
        RawMember m;
        const quint16 nameLength = u16(c + 28);
        const quint16 extraLength = u16(c + 30);
        m.madeBy = u16(c + 4);
        m.versionNeeded = u16(c + 6);
        m.flags = u16(c + 8);
        m.method = u16(c + 10);
        m.compressedSize = u32(c + 20);
        m.size = u32(c + 24);
        m.attributes = u32(c + 38);
        m.name = QByteArray(reinterpret_cast<const char *>(c + 46), nameLength);
        m.extra = QByteArray(reinterpret_cast<const char *>(c + 46 + nameLength), extraLength);

        const uchar *local = data + u32(c + 42);
        // A local header is 30 fixed bytes, then its own name and extra field, then the data. A
        // first member "bin/" with 36 extra bytes and no data ends at 30 + 4 + 36 = 70, where the
        // next local header has to start.
        const qint64 localEnd = (local - data) + 30 + u16(local + 26) + u16(local + 28) + m.compressedSize;
        // The 26 bytes from the version needed to the extra length are laid out alike in both
        // headers, at offset 4 here and 6 in the central one, so one comparison covers the flags,
        // time, CRC and sizes too. It has to come first: it shows that the lengths agree before
        // name and extra field are compared.
        m.localMatches = u32(local) == 0x04034b50 && memcmp(local + 4, c + 6, 26) == 0
                && memcmp(local + 30, c + 46, size_t(nameLength + extraLength)) == 0;
        // The next member's data offset is read from its central header; the last member has to
        // end where the central directory starts. This also requires both kinds of header to be in
        // the same order.
        const qint64 nextStart = i + 1 < count ? qint64(u32(c + 46 + nameLength + extraLength + u16(c + 32) + 42))
                                               : qint64(centralStart);
        m.contiguous = localEnd == nextStart;
        archive.members.append(m);
        c += 46 + nameLength + extraLength + u16(c + 32);
    }
    return archive;
}

// Takes the first column of each line that is neither blank nor a "#" comment, in table order:
// "bin/a.dll 10 program" gives "bin/a.dll". An unreadable table gives an empty list, which cannot
// equal the archive's names.
QStringList layoutNames()
{
    QFile file(QStringLiteral(TAVIO_LAYOUT));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            names.append(text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0));
    }
    return names;
}

// Lists the names in central directory order. It moves the archive's current entry, so a caller
// must not count on its earlier position.
QStringList entryNames(QuaZip &zip)
{
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        names.append(zip.getCurrentFileName());
    return names;
}

// Opens the archive anew for each call. On failure the result is empty and info is left untouched,
// so the callers notice only when they use the data.
QByteArray readEntry(const QString &archive, const QString &name, QuaZipFileInfo64 *info = nullptr)
{
    QuaZipFile file(archive, name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    if (info)
        file.getFileInfo(info);
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots in the order declared here and takes the rows for a test from the
// slot of the same name ending in _data.
class TestPayload : public QObject
{
    Q_OBJECT

private slots:
    void embeddedArchiveIsTheSmallOne();
    void embeddedArchiveListsTheLayout();
    void format_data();
    void format();
    void everyEntryInflatesIntact_data();
    void everyEntryInflatesIntact();
    void fontsLoad();
    void standInsRecordTheirRuns_data();
    void standInsRecordTheirRuns();
    void generatorIsDeterministic();
};

void TestPayload::embeddedArchiveIsTheSmallOne()
{
    QFile embedded(EmbeddedArchive);
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    QFile generated(QStringLiteral(TAVIO_SMALL_ARCHIVE));
    QVERIFY(generated.open(QIODevice::ReadOnly));
    // Comparing sizes first gives a readable failure; the contents go through QVERIFY so that a
    // mismatch does not print binary data.
    QCOMPARE(embedded.size(), generated.size());
    QVERIFY(embedded.readAll() == generated.readAll());
}

void TestPayload::embeddedArchiveListsTheLayout()
{
    QuaZip zip(EmbeddedArchive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    // Counts folders too: 72 folders and 254 files. A failed check returns from the test, so
    // names.first() below never meets an empty list.
    QCOMPARE(zip.getEntriesCount(), 326);
    const QStringList names = entryNames(zip);
    QCOMPARE(names.first(), QStringLiteral("bin/"));
    QVERIFY(names.contains(SceneTemplate));
    // Compares the order as well as the names.
    QCOMPARE(names, layoutNames());
}

void TestPayload::format_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("full");
    QTest::newRow("full") << QStringLiteral(TAVIO_FULL_ARCHIVE) << true;
    QTest::newRow("small") << QStringLiteral(TAVIO_SMALL_ARCHIVE) << false;
}

void TestPayload::format()
{
    QFETCH(QString, archive);
    QFETCH(bool, full);
    const RawArchive raw = readRaw(archive);
    QCOMPARE(raw.members.size(), 326);
    QCOMPARE(raw.commentLength, quint16(0));

    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // Only these 12 bytes are fixed; the other 24 of the 36 may differ between members.
    const QByteArray ntfsField("\x0a\x00\x20\x00\x00\x00\x00\x00\x01\x00\x18\x00", 12);
    // Folders met so far. Each member's parent must already be in here, so a folder always
    // precedes its contents.
    QSet<QByteArray> seenFolders;
    int folders = 0;
    qint64 unpacked = 0;
    for (const RawMember &m : raw.members) {
        const QByteArray what = m.name;
        QVERIFY2(m.localMatches, what);
        QVERIFY2(m.contiguous, what);
        QCOMPARE(m.flags, quint16(1 << 11));         // UTF-8 names; no descriptor, no encryption
        QCOMPARE(m.extra.size(), 36);
        QVERIFY2(m.extra.startsWith(ntfsField), what);

        const bool folder = m.name.endsWith('/');
        // Finds the slash that ends the parent's name, skipping a folder's own last slash.
        // "bin/32bit/" has 10 characters, so the search runs back from index 8 and finds index 3,
        // giving the parent "bin/". For "bin/" it finds nothing: a top-level member has no parent
        // to check.
        const int slash = m.name.lastIndexOf('/', folder ? m.name.size() - 2 : -1);
        if (slash >= 0)
            QVERIFY2(seenFolders.contains(m.name.left(slash + 1)), what);
        if (folder) {
            ++folders;
            seenFolders.insert(m.name);
            QCOMPARE(m.versionNeeded, quint16(10));
            QCOMPARE(m.method, quint16(0));
            QCOMPARE(m.size, quint32(0));
            QCOMPARE(m.attributes, quint32(0x10));
        } else {
            // Versions are in tenths, so 20 is 2.0, the version that goes with deflate, method 8.
            // Folders are stored, method 0, with version 1.0.
            QCOMPARE(m.versionNeeded, quint16(20));
            QCOMPARE(m.method, quint16(8));
            // Only the DOS half is compared here, since a program also has its Unix mode in the
            // upper half, checked below.
            QCOMPARE(m.attributes & 0xffff, quint32(0x20));
        }
        // Executable on Unix: the small archive's stand-ins, and the uninstaller
        // of this build in both.
        const bool standIn = !full && (m.name == "vc_redist.x86.exe" || m.name == "bin/32bit/CorvaneLite32.exe");
        const bool program = standIn || m.name == "CorvaneLiteUninstall.exe";
        // Host 3 marks the upper half of the attributes as a Unix mode. The mode is octal: a
        // regular file with rwxr-xr-x.
        QCOMPARE(m.madeBy >> 8, program ? 3 : 0);
        QCOMPARE(m.attributes >> 16, program ? quint32(0100755) : quint32(0));
        unpacked += m.size;
    }
    QCOMPARE(folders, 72);
    // Only the full archive has its totals fixed to the byte; a change to its content or
    // compression shows up here.
    if (full) {
        QCOMPARE(raw.fileSize, qint64(99075721));
        QCOMPARE(unpacked, qint64(182087173));
    }
}

void TestPayload::everyEntryInflatesIntact_data()
{
    format_data();
}

// QuaZipFile checks each entry's CRC when it is closed after a full read.
void TestPayload::everyEntryInflatesIntact()
{
    QFETCH(QString, archive);
    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QVector<char> buffer(1 << 16);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Reads whichever entry is current in zip, so it has to be closed before the loop moves on
        // to the next one.
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        qint64 total = 0;
        // Stops at the end of the data and on a read error alike; the checks after the close tell
        // the two apart.
        for (qint64 n; (n = file.read(buffer.data(), buffer.size())) > 0;)
            total += n;
        file.close();
        QVERIFY2(file.getZipError() == UNZ_OK, qPrintable(zip.getCurrentFileName()));
        QCOMPARE(total, file.usize());
    }
    // goToNextFile() returns false both after the last entry and on an error, and only the error
    // code distinguishes them.
    QCOMPARE(zip.getZipError(), UNZ_OK);
}

void TestPayload::fontsLoad()
{
    QuaZip zip(EmbeddedArchive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList fonts;
    for (const QString &name : entryNames(zip)) {
        if (name.startsWith(QLatin1String("fonts/")) && name.endsWith(QLatin1String(".ttf")))
            fonts.append(name);
    }
    // Without this count, a missing fonts folder would let the loop below pass without loading
    // anything.
    QCOMPARE(fonts.size(), 6);
    for (const QString &name : fonts) {
        // Gives -1 for data that is not a usable font, including the empty result of a failed
        // readEntry().
        const int id = QFontDatabase::addApplicationFontFromData(readEntry(EmbeddedArchive, name));
        QVERIFY2(id >= 0, qPrintable(name));
        QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
    }
}

void TestPayload::standInsRecordTheirRuns_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("logsFolder");
    QTest::newRow("runtime installer") << QStringLiteral("vc_redist.x86.exe") << false;
    QTest::newRow("product") << QStringLiteral("bin/32bit/CorvaneLite32.exe") << true;
}

// The stand-ins' contract with the other tests: one line per run, the
// installer's own path or the product's working folder, then the arguments.
// They are shell scripts, or one Windows program in a Windows build.
void TestPayload::standInsRecordTheirRuns()
{
    QFETCH(QString, entry);
    QFETCH(bool, logsFolder);
    QTemporaryDir dir;
    QuaZipFileInfo64 info;
    const QByteArray standIn = readEntry(EmbeddedArchive, entry, &info);
    const QString program = QDir::toNativeSeparators(dir.filePath(QFileInfo(entry).fileName()));
    QFile out(program);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(standIn);
    // Writes out the buffered bytes and lets go of the file; a system may refuse to start a
    // program that is still open for writing.
    out.close();
    // The permissions come from the archive entry, so on Unix it is the archived mode that makes
    // the program start.
    QVERIFY(out.setPermissions(info.getPermissions()));
    QVERIFY(info.getPermissions() & QFile::ExeOwner);

    // The space in the name shows that the folder is logged whole.
    const QString work = QDir::toNativeSeparators(dir.filePath(QStringLiteral("work folder")));
    QVERIFY(QDir().mkpath(work));
    const QString log = dir.filePath(QStringLiteral("standin.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVIO_STANDIN_LOG"), log);
    // The second run has to append to the log, not replace it, hence the doubled line expected
    // below.
    for (int run = 0; run < 2; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work);
        process.start(program, { QStringLiteral("/q"), QStringLiteral("/norestart") });
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
    }

    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // For the product the line is the work folder's path followed by " /q /norestart"; for the
    // runtime installer it begins with the program's own path.
    const QString line = (logsFolder ? work : program) + QStringLiteral(" /q /norestart\n");
    QCOMPARE(QString::fromUtf8(logFile.readAll()), line + line);
}

// Rebuilding must give the same bytes, or every build would relink everything.
void TestPayload::generatorIsDeterministic()
{
    if (!Platform::isEmulated())
        QSKIP("the generator is a program of the build machine");
    // The fresh archives go to a temporary folder, so the built ones they are compared with stay
    // as they are.
    QTemporaryDir dir;
    QProcess generator;
    generator.start(QStringLiteral(TAVIO_PAYLOAD_GENERATOR),
                    { QStringLiteral("--layout"), QStringLiteral(TAVIO_LAYOUT),
                      QStringLiteral("--fonts"), QStringLiteral(TAVIO_FONT_FOLDER),
                      QStringLiteral("--full"), dir.filePath(QStringLiteral("full.zip")),
                      QStringLiteral("--small"), dir.filePath(QStringLiteral("small.zip")),
                      QStringLiteral("--uninstaller"), QStringLiteral(TAVIO_UNINSTALLER) });
    // Five minutes, since the default of 30 seconds may not be enough to write both archives.
    QVERIFY(generator.waitForFinished(300000));
    QCOMPARE(generator.exitCode(), 0);
    const QPair<QString, QString> pairs[] = {
        { dir.filePath(QStringLiteral("full.zip")), QStringLiteral(TAVIO_FULL_ARCHIVE) },
        { dir.filePath(QStringLiteral("small.zip")), QStringLiteral(TAVIO_SMALL_ARCHIVE) },
    };
    for (const auto &pair : pairs) {
        QFile fresh(pair.first);
        QFile built(pair.second);
        QVERIFY(fresh.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
        QCOMPARE(fresh.size(), built.size());
        QVERIFY2(fresh.readAll() == built.readAll(), qPrintable(pair.second));
    }
}

TAVIO_TEST_MAIN(TestPayload)
#include "tst_payload.moc"
