// The installer and the uninstaller run as administrator in folders that an
// ordinary user can change. A user who swaps such a folder for a link at the
// worst moment, between the folder's opening and an act in it, or who
// leaves a link or a second name of a file of theirs in it, gains nothing:
// every file elsewhere stays exactly as it was.
#include "TestMain.h"
#include "TestTree.h"

#include "extract/TavioJlCompress.h"
#include "globalinclude.h"
#include "install/OffLineTask.h"
#include "install/StartupCleanup.h"
#include "manifest/InstallManifest.h"
#include "manifest/ManifestJournal.h"
#include "platform/NewFile.h"
#include "platform/OpenFolder.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectoryThread.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <atomic>
#include <unistd.h>
#include <thread>

using namespace TestTree;

namespace {

const QString AppData = QStringLiteral("C:\\Users\\tester\\AppData\\Roaming");
const QString Folder = QStringLiteral("D:\\Apps\\CorvaneLite");
const QString Outside = QStringLiteral("D:\\Outside");

enum class Act { Extract, Journal, Manifest, Remove, Cleanup, FontCopy, RuntimeCopy };

QByteArray zipOf(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec("UTF-8");
    zip.open(QuaZip::mdCreate);
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first));
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return bytes;
}

// Every entry below a folder of this machine, links not entered: path,
// kind, mode and contents.
QStringList stateOf(const QString &localFolder)
{
    QStringList state;
    QDirIterator entries(localFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        QByteArray contents;
        if (entry.isFile() && !entry.isSymLink()) {
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            contents = file.readAll();
        }
        state << QStringLiteral("%1 %2 %3 %4")
                     .arg(entry.filePath().mid(localFolder.size()), entry.isSymLink() ? "link" : entry.isDir() ? "dir" : "file")
                     .arg(int(entry.permissions()), 0, 16)
                     .arg(QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex()));
    }
    state.sort();
    return state;
}

// A copy of the folder's tree elsewhere, every file with other contents: a
// user's folder whose names match the installation's.
void mirror(const QString &localFolder, const QString &localCopy)
{
    QDir().mkpath(localCopy);
    QDirIterator entries(localFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString copy = localCopy + entry.filePath().mid(localFolder.size());
        if (entry.isDir()) {
            QDir().mkpath(copy);
            continue;
        }
        QFile file(copy);
        file.open(QIODevice::WriteOnly);
        file.write("the user's own " + entry.fileName().toUtf8());
    }
}

// Swaps one folder for a link to elsewhere, once, at the first act in it
// after it was opened.
class Swap
{
public:
    Swap(const QString &localFolder, const QString &localElsewhere)
    {
        OpenFolder::setInterlude([=](const QString &folderPath, OpenFolder::Act, const QString &) {
            if (m_done || QDir::cleanPath(folderPath) != localFolder)
                return;
            m_done = QFile::rename(localFolder, localFolder + QStringLiteral(".moved"))
                     && QFile::link(localElsewhere, localFolder);
        });
    }
    ~Swap() { OpenFolder::setInterlude({}); }
    bool happened() const { return m_done; }

private:
    std::atomic<bool> m_done{ false };
};

} // namespace

Q_DECLARE_METATYPE(Act)

class TestRedirection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folderSwappedBeforeAnAct_data();
    void folderSwappedBeforeAnAct();
    void secondNameOfAFileOutside_data();
    void secondNameOfAFileOutside();
    void dataFolderThatIsALink();
    void swappedAgainAndAgain_data();
    void swappedAgainAndAgain();

private:
    void prepare(Act act);
    void perform(Act act);
    void installPayload();
    QString archive();

    std::unique_ptr<FreshComputer> m_system;
    QTemporaryDir m_work;
};

void TestRedirection::init()
{
    if (!Platform::isEmulated())
        QSKIP("links are made with this machine's calls");
    m_system = newSystemRoot();
    qputenv("APPDATA", AppData.toUtf8());
    QDir().mkpath(host(AppData));
    QDir().mkpath(host(QStringLiteral("C:\\Windows\\Fonts")));
}

void TestRedirection::cleanup()
{
    OpenFolder::setInterlude({});
}

QString TestRedirection::archive()
{
    const QString path = m_work.filePath(QStringLiteral("payload.zip"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(zipOf({ { "bin/", {} },
                           { "bin/32bit/", {} },
                           { "bin/32bit/a.dll", "payload a" },
                           { "bin/32bit/b.dll", "payload b" },
                           { "bin/qt.conf", "payload conf" },
                           { "fonts/", {} },
                           { "fonts/font.ttf", "payload font" },
                           { "vc_redist.x86.exe", "payload runtime" },
                           { "readme.txt", "payload readme" } }));
    return path;
}

// The installation a later run meets: the payload and its manifest.
void TestRedirection::installPayload()
{
    const QString folder = host(Folder);
    QVERIFY(Tavio::JlCompress::extract(archive(), folder).ok());
    InstallManifest manifest;
    for (const QString &name : { "bin", "bin/32bit", "fonts" })
        manifest.addFolder(name);
    for (const QString &name : { "bin/32bit/a.dll", "bin/32bit/b.dll", "bin/qt.conf", "fonts/font.ttf", "vc_redist.x86.exe", "readme.txt" })
        manifest.addFile(name);
    manifest.addCreatedLevels(1);
    QString error;
    QVERIFY2(manifest.write(folder, &error), qPrintable(error));
    RegistryKey(Product::UninstallKey).setValue(QStringLiteral("UninstallString"), Folder + QStringLiteral("\\") + Product::Uninstaller);
}

void TestRedirection::prepare(Act act)
{
    installPayload();
    switch (act) {
    case Act::Cleanup:
        writeFile(QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32\\cache\\data.bin"));
        writeFile(QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32\\cookies"));
        break;
    case Act::RuntimeCopy:
        writeFile(AppData + QStringLiteral("\\Corvane\\vc_redist.x86.exe"), "earlier copy");
        break;
    case Act::Journal:
        writeFile(Folder + QStringLiteral("\\") + InstallManifest::JournalName, "F readme.txt\n");
        break;
    default:
        break;
    }
}

void TestRedirection::perform(Act act)
{
    const QString folder = host(Folder);
    switch (act) {
    case Act::Extract:
        Tavio::JlCompress::extract(archive(), folder);
        break;
    case Act::Journal: {
        ManifestJournal journal(folder);
        journal.noteFile(folder + QStringLiteral("/bin/32bit/a.dll"));
        break;
    }
    case Act::Manifest: {
        QString error;
        InstallManifest::read(folder).write(folder, &error);
        break;
    }
    case Act::Remove:
        runUnInstall([](bool) {});
        break;
    case Act::Cleanup:
        StartupCleanup::delWebCookie();
        break;
    case Act::FontCopy:
    case Act::RuntimeCopy: {
        OffLineTask task;
        task.installPath = Folder;
        task.setRuntimeInstallerWaits(100, 100);
        if (act == Act::FontCopy)
            task.installFonts();
        else
            task.installVc_r();
        break;
    }
    }
}

void TestRedirection::folderSwappedBeforeAnAct_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("swapped"); // Windows path
    const QString bin = Folder + QStringLiteral("\\bin");
    const QString local = QStringLiteral("C:\\Users\\tester\\AppData\\Local\\CorvaneLite32");
    QTest::newRow("write: installation folder") << Act::Extract << Folder;
    QTest::newRow("write: bin") << Act::Extract << bin;
    QTest::newRow("write: bin\\32bit") << Act::Extract << bin + QStringLiteral("\\32bit");
    QTest::newRow("journal") << Act::Journal << Folder;
    QTest::newRow("manifest") << Act::Manifest << Folder;
    QTest::newRow("delete: installation folder") << Act::Remove << Folder;
    QTest::newRow("delete: bin") << Act::Remove << bin;
    QTest::newRow("delete: bin\\32bit") << Act::Remove << bin + QStringLiteral("\\32bit");
    QTest::newRow("cleanup: data folder") << Act::Cleanup << local;
    QTest::newRow("cleanup: below it") << Act::Cleanup << local + QStringLiteral("\\cache");
    QTest::newRow("font copy: fonts folder") << Act::FontCopy << QStringLiteral("C:\\Windows\\Fonts");
    QTest::newRow("runtime copy: data folder") << Act::RuntimeCopy << AppData + QStringLiteral("\\Corvane");
}

// What the act does goes into the folder it opened, which now has another
// name, or is left out; the link's target is never touched.
void TestRedirection::folderSwappedBeforeAnAct()
{
    QFETCH(Act, act);
    QFETCH(QString, swapped);
    prepare(act);
    const QString elsewhere = host(Outside);
    mirror(host(swapped), elsewhere);
    const QStringList before = stateOf(elsewhere);

    const Swap swap(host(swapped), elsewhere);
    perform(act);

    QVERIFY(swap.happened());
    QCOMPARE(stateOf(elsewhere), before);
}

void TestRedirection::secondNameOfAFileOutside_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("name"); // in the installation folder
    QTest::newRow("payload file") << Act::Extract << QStringLiteral("bin\\qt.conf");
    QTest::newRow("journal") << Act::Journal << InstallManifest::JournalName;
    QTest::newRow("manifest") << Act::Manifest << InstallManifest::FileName;
}

// A second name of a read-only file elsewhere, left where the installation
// writes: the name gets a new file, the file elsewhere keeps its contents
// and its permissions.
void TestRedirection::secondNameOfAFileOutside()
{
    QFETCH(Act, act);
    QFETCH(QString, name);
    prepare(act);
    const QString system = Outside + QStringLiteral("\\system.dll");
    writeReadOnlyFile(system, "system file");
    const QString inside = Folder + QStringLiteral("\\") + name;
    QFile::remove(host(inside));
    QVERIFY(::link(QFile::encodeName(host(system)).constData(), QFile::encodeName(host(inside)).constData()) == 0);
    const QStringList before = stateOf(host(Outside));

    perform(act);

    QCOMPARE(stateOf(host(Outside)), before);
    QVERIFY(readFile(inside) != "system file");
}

// The per-user data folder made a link beforehand: the runtime installer's
// copy is not put where it leads.
void TestRedirection::dataFolderThatIsALink()
{
    prepare(Act::Extract);
    QDir().mkpath(host(Outside));
    makeLink(host(Outside), AppData + QStringLiteral("\\Corvane"));

    perform(Act::RuntimeCopy);

    QCOMPARE(stateOf(host(Outside)), QStringList());
}

void TestRedirection::swappedAgainAndAgain_data()
{
    QTest::addColumn<Act>("act");
    QTest::newRow("re-installation") << Act::Extract;
    QTest::newRow("removal") << Act::Remove;
}

// A user's program that swaps bin for a link and back as fast as it can,
// all through the act: whenever it wins, it wins nothing.
void TestRedirection::swappedAgainAndAgain()
{
    QFETCH(Act, act);
    for (int round = 0; round < 20; ++round) {
        m_system = newSystemRoot();
        QDir().mkpath(host(AppData));
        prepare(act);
        const QString bin = host(Folder + QStringLiteral("\\bin"));
        const QString elsewhere = host(Outside);
        mirror(bin, elsewhere);
        const QStringList before = stateOf(elsewhere);

        std::atomic<bool> stop{ false };
        std::thread swapper([&] {
            const QByteArray real = QFile::encodeName(bin), moved = real + ".moved", target = QFile::encodeName(elsewhere);
            while (!stop) {
                if (::rename(real.constData(), moved.constData()) != 0)
                    continue;
                ::symlink(target.constData(), real.constData());
                std::this_thread::yield();
                ::unlink(real.constData());
                ::rename(moved.constData(), real.constData());
            }
        });
        perform(act);
        stop = true;
        swapper.join();

        QCOMPARE(stateOf(elsewhere), before);
    }
}

TAVIO_TEST_GUILESS_MAIN(TestRedirection)
#include "tst_redirection.moc"
