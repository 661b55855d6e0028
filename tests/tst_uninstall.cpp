#include "DebugCapture.h"
#include "TestMain.h"
#include "TestTree.h"

#include "globalinclude.h"
#include "manifest/InstallManifest.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/UnInstall.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestTree;

namespace {

// Exported as APPDATA in init() and also the folder where the tests look for the log. UserData
// lies inside it, so a removal has to delete the one and keep the other.
const QString AppData = QStringLiteral("C:\\Users\\tester\\AppData\\Roaming");
const QString UserData = AppData + QStringLiteral("\\CorvaneLite");
const QString UrlProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\CorvaneLite");

// Where the shell keeps the desktop and the Start menu.
QStringList shortcuts()
{
    // linksInsideAreNotFollowed() takes the first entry and plants a link in its place, so the
    // list must not be empty.
    return { Product::desktopShortcut().text(), Product::startMenuShortcut().text(),
             Product::startMenuUninstallShortcut().text() };
}

// What an installation leaves in its folder, read-only files among them.
const QStringList InstalledFiles = {
    QStringLiteral("bin/32bit/CVNCam.dll"),     QStringLiteral("bin/32bit/CorvaneLite32.exe"),
    QStringLiteral("bin/32bit/zh-CN/res.qm"),   QStringLiteral("data/locale/zh-CN.ini"),
    QStringLiteral("data/themes/dark/a.qss"),   QStringLiteral("obs-plugins/32bit/obs-x264.dll"),
    QStringLiteral("fonts/CorvaneSans.ttf"),    QStringLiteral("VirtualCamera/install.bat"),
    QStringLiteral("scene/default.json"),       QStringLiteral("CorvaneLiteUp.exe"),
    QStringLiteral("CorvaneLiteUninstall.exe"), QStringLiteral("vc_redist.x86.exe"),
};
// Each path must be spelled as in InstalledFiles: install() goes through that list and looks the
// path up here. One found only here would never be written, and the check that it is gone would
// pass without testing a thing.
const QStringList ReadOnlyFiles = { QStringLiteral("bin/32bit/CorvaneLite32.exe"),
                                    QStringLiteral("data/themes/dark/a.qss") };

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, and init() runs again before each row, while initTestCase() and cleanupTestCase()
// run once around them all.
class TestUnInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void oldInstallPath_data();
    void oldInstallPath();
    void fullInstallation_data();
    void fullInstallation();
    void pluginListLines_data();
    void pluginListLines();
    void pluginListThatIsALink();
    void readOnlyAndHiddenEntries();
    void editedRecord_data();
    void editedRecord();
    void noRecordedFolder_data();
    void noRecordedFolder();
    void recordedFolderGone();
    void regsvr32_data();
    void regsvr32();
    void linksInsideAreNotFollowed();
    void installFolderThatIsALink_data();
    void installFolderThatIsALink();
    void refusedFolder_data();
    void refusedFolder();
    void readOnlyFileWithAnotherName();

private:
    // createdLevels counts folders from the installation folder upwards. With 2 and
    // D:\Apps\CorvaneLite, the manifest claims CorvaneLite and Apps, so both may go once they are
    // empty.
    static void install(const QString &folder, int createdLevels = 2);
    static void record(const QString &uninstallString);
    static void writeShortcuts();
    static QString recordedUninstallString();
    QList<bool> runRemoval();
    void putStandIn(bool present);
    QByteArray standInRecord() const;

    std::unique_ptr<FreshComputer> m_system;
    // Lives as long as the test object, unlike the system root, so the record file in it outlasts
    // a row. putStandIn() therefore deletes that file itself.
    QTemporaryDir m_tools;
    // A pointer, so that capturing starts in initTestCase() and ends in cleanupTestCase() and not
    // with the life of the test object.
    std::unique_ptr<DebugCapture> m_debug;
};

void TestUnInstall::initTestCase()
{
    m_debug = std::make_unique<DebugCapture>();
    QVERIFY(m_tools.isValid());
    // The shell's folders are written with the session's variables.
    Platform::prepareEnvironment();
}

void TestUnInstall::cleanupTestCase()
{
    m_debug.reset();
}

void TestUnInstall::init()
{
    // Must come first: the folders, files and registry values written below belong to the new
    // root.
    m_system = newSystemRoot();
    qputenv("APPDATA", AppData.toUtf8());
    qputenv("USERPROFILE", "C:\\Users\\tester");
    QDir().mkpath(host(AppData));
    putStandIn(true);
    // Several tests check that a message such as "regsvr32" is absent, which holds only if the
    // messages of earlier rows are gone.
    m_debug->clear();

    // Every test has a per-user data folder and the product's URL protocol.
    writeFile(UserData + QStringLiteral("\\cache\\index.dat"));
    // These values are not part of the uninstall entry. fullInstallation() and
    // recordedFolderGone() check that a successful removal leaves them as they are.
    RegistryKey(UrlProtocolKey).setValue(QStringLiteral("URL Protocol"), QStringLiteral("D:\\x.exe"));
    RegistryKey(UrlProtocolKey + QStringLiteral("\\shell\\open\\command")).setValue(QString(), QStringLiteral("\"D:\\x.exe\" \"%1\""));
}

// A regsvr32 of the emulated computer that takes a moment, then writes its
// arguments, one a line, to a record file, and whether the library it was
// given was still there. Without it a removal must go on.
void TestUnInstall::putStandIn(bool present)
{
    // The script appends to this file, so lines left from an earlier row would be counted as calls
    // of the next one.
    QFile::remove(m_tools.filePath(QStringLiteral("record")));
    const QByteArray record = m_tools.filePath(QStringLiteral("record")).toUtf8();
    if (present && Platform::isEmulated()) {
        // The delay exposes a removal that does not wait: the record would still be missing when
        // the test reads it. One call writes four lines: the library, its two switches and
        // "library there". C++ halves the four backslashes and tr reads the remaining pair as one,
        // so the library's path gets slashes and the shell can look it up on this machine.
        QVERIFY(putSystemProgram(QStringLiteral("regsvr32"),
                                 "#!/bin/sh\nsleep 0.5\nprintf '%s\\n' \"$@\" >> '" + record + "'\n"
                                 "library=$(printf %s \"$1\" | tr '\\\\' /)\n"
                                 "[ -e \"$library\" ] && echo 'library there' >> '" + record + "'\n"));
    } else if (Platform::isEmulated()) {
        // Deletes the program itself, so starting regsvr32 fails. On a real computer neither
        // branch runs and the system's own program is left alone.
        QFile::remove(host(QStringLiteral("C:\\Windows\\System32\\regsvr32.exe")));
    }
}

// The drive C: as a refused removal must leave it: all of it on the emulated
// computer, on a real one the folders these tests write to.
QMap<QString, QString> driveC()
{
    if (Platform::isEmulated())
        return snapshot(QStringLiteral("C:"));
    // The keys must look the same as those of the whole drive, because noRecordedFolder() filters
    // them by prefix. A snapshot of C:/Users/tester has the key "AppData/Roaming/CorvaneLite";
    // with its folder put in front it becomes "Users/tester/AppData/Roaming/CorvaneLite".
    QMap<QString, QString> entries;
    for (const QString &folder : { QStringLiteral("Users/tester"),
                                   QStringLiteral("ProgramData/Microsoft/Windows/Start Menu/Programs") }) {
        const auto part = snapshot(QStringLiteral("C:/") + folder);
        for (auto it = part.cbegin(); it != part.cend(); ++it)
            entries.insert(folder + QLatin1Char('/') + it.key(), it.value());
    }
    return entries;
}

// Everything the tests keep in the registry: the emulated computer's whole
// registry file, or on a real computer the values these tests write.
QByteArray registryState()
{
    // Comparing the file as bytes also catches keys that no test names. The real registry has no
    // such file, so there a change outside the four values below goes unnoticed.
    if (Platform::isEmulated())
        return readFile(Platform::systemRoot() + QStringLiteral("/registry.ini"));
    QStringList values;
    const RegistryKey entry(Product::UninstallKey);
    for (const char *name : { "DisplayName", "UninstallString" })
        values << entry.value(QLatin1String(name));
    values << RegistryKey(UrlProtocolKey).value(QStringLiteral("URL Protocol"))
           << RegistryKey(UrlProtocolKey + QStringLiteral("\\shell\\open\\command")).value(QString());
    return values.join(QLatin1Char('\n')).toUtf8();
}

QByteArray TestUnInstall::standInRecord() const
{
    QFile file(m_tools.filePath(QStringLiteral("record")));
    // With no record the result is empty, and splitting that still gives one empty element, so
    // regsvr32() can take the first element without a check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an installation leaves: its files, and the manifest that records
// them, their folders and the two levels of the folder's path it made.
void TestUnInstall::install(const QString &folder, int createdLevels)
{
    // The files are written first and the manifest last, when the folder it goes into exists.
    // Tests that tamper with the manifest or add foreign files do so after this call, so those
    // files are not recorded.
    InstallManifest manifest;
    manifest.addCreatedLevels(createdLevels);
    for (const QString &file : InstalledFiles) {
        if (ReadOnlyFiles.contains(file))
            writeReadOnlyFile(folder + QLatin1Char('/') + file);
        else
            writeFile(folder + QLatin1Char('/') + file);
        // Records each parent folder, outermost first. "bin/32bit/zh-CN/res.qm" has slashes at 3,
        // 9 and 15 and gives "bin", "bin/32bit" and "bin/32bit/zh-CN". A file at the top has no
        // slash, indexOf() gives -1 and the loop is skipped. Files that share a folder add it
        // again: "bin" comes three times.
        for (int slash = file.indexOf(QLatin1Char('/')); slash > 0; slash = file.indexOf(QLatin1Char('/'), slash + 1))
            manifest.addFolder(file.left(slash));
        manifest.addFile(file);
    }
    QString error;
    // The manifest is written by its place on this machine, hence host(). QVERIFY2 returns from
    // the function it stands in, which is why this helper has to return void.
    QVERIFY2(manifest.write(host(folder), &error), qPrintable(error));
}

void TestUnInstall::record(const QString &uninstallString)
{
    RegistryKey entry(Product::UninstallKey);
    // Written in both cases, so the entry exists even when it has no UninstallString.
    entry.setValue(QStringLiteral("DisplayName"), QStringLiteral("Corvane官方推流精简版"));
    // Null and empty differ here: a null string leaves the value out, an empty one that is not
    // null is written as a value.
    if (!uninstallString.isNull())
        entry.setValue(QStringLiteral("UninstallString"), uninstallString);
}

QString TestUnInstall::recordedUninstallString()
{
    return RegistryKey(Product::UninstallKey).value(QStringLiteral("UninstallString"));
}

void TestUnInstall::writeShortcuts()
{
    for (const QString &shortcut : shortcuts())
        writeFile(shortcut, "shell link");
}

QList<bool> TestUnInstall::runRemoval()
{
    // The callback's results are kept in a list so that the number of calls is checked too:
    // comparing with a list of one value fails if the callback never came or came twice. The list
    // is declared before the remover, which holds a reference to it through the lambda and is
    // destroyed first.
    QList<bool> results;
    UnInstall remover([&results](bool status) { results << status; });
    // Called as a plain function on the test's own thread rather than by starting the thread, so
    // the tests need no event loop and can compare right after it returns.
    remover.deleteThread()->doTheDeleteAction();
    return results;
}

void TestUnInstall::oldInstallPath_data()
{
    QTest::addColumn<QString>("uninstallString"); // null: no value
    QTest::addColumn<QString>("folder");
    QTest::newRow("backslashes") << QStringLiteral("D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe")
                                 << QStringLiteral("D:\\Apps\\CorvaneLite");
    // Only the last backslash separates the program from its folder, and the slashes before it are
    // kept as written.
    QTest::newRow("mixed separators") << QStringLiteral("D:/Apps/CorvaneLite\\CorvaneLiteUninstall.exe")
                                      << QStringLiteral("D:/Apps/CorvaneLite");
    // Nothing is cut off without a backslash. Cutting at the last slash would give D:/Apps, the
    // parent, and a removal would start one level too high.
    QTest::newRow("no backslash") << QStringLiteral("D:/Apps/CorvaneLite") << QStringLiteral("D:/Apps/CorvaneLite");
    // The result is the bare drive, which refusedFolder() expects a removal to turn down.
    QTest::newRow("drive root") << QStringLiteral("C:\\CorvaneLiteUninstall.exe") << QStringLiteral("C:");
    QTest::newRow("quoted, with spaces")
        << QStringLiteral("\"C:\\Program Files (x86)\\CorvaneLite\\CorvaneLiteUninstall.exe\"")
        << QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");
    // A space does not end an unquoted path; cutting at the first one would give C:\Program.
    QTest::newRow("unquoted, with spaces (earlier versions)")
        << QStringLiteral("C:\\Program Files (x86)\\CorvaneLite\\CorvaneLiteUninstall.exe")
        << QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");
    // What follows the closing quote is dropped before the folder is taken, so the argument does
    // not end up in the path.
    QTest::newRow("quoted, with an argument")
        << QStringLiteral("\"D:\\Live Apps\\CorvaneLite\\CorvaneLiteUninstall.exe\" /S") << QStringLiteral("D:\\Live Apps\\CorvaneLite");
    QTest::newRow("quote never closed") << QStringLiteral("\"D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe")
                                        << QStringLiteral("D:\\Apps\\CorvaneLite");
    // QCOMPARE uses ==, for which a null and an empty QString are equal, so this row accepts
    // either as the answer.
    QTest::newRow("no value") << QString() << QString();
}

void TestUnInstall::oldInstallPath()
{
    QFETCH(QString, uninstallString);
    QFETCH(QString, folder);
    record(uninstallString);
    QCOMPARE(getOldInstallPath(), folder);
}

void TestUnInstall::fullInstallation_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("pluginList");
    QTest::addColumn<bool>("sibling");
    QTest::addColumn<bool>("folderStays");
    QTest::addColumn<bool>("parentStays");

    const QString apps = QStringLiteral("D:\\Apps\\CorvaneLite");
    // plugin.ini is written after install(), so the manifest does not list it. It stays, which
    // keeps the folder, which in turn keeps D:\Apps.
    QTest::newRow("plug-in list keeps the folder") << apps << true << false << true << true;
    // install() claims two created levels by default, so D:\Apps goes together with the emptied
    // folder.
    QTest::newRow("emptied folder and parent go") << apps << false << false << false << false;
    QTest::newRow("forward slashes") << QStringLiteral("D:/Apps/CorvaneLite") << false << false << false << false;
    // notes.txt keeps D:\Apps from being empty, so the parent stays although the manifest says the
    // installation made it.
    QTest::newRow("parent holds other files") << apps << false << true << false << true;
}

void TestUnInstall::fullInstallation()
{
    QFETCH(QString, folder);
    QFETCH(bool, pluginList);
    QFETCH(bool, sibling);
    QFETCH(bool, folderStays);
    QFETCH(bool, parentStays);

    install(folder);
    // With the row of forward slashes this gives a path of mixed separators,
    // D:/Apps/CorvaneLite\CorvaneLiteUninstall.exe, one of the forms oldInstallPath() covers.
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    writeShortcuts();
    writeFile(QStringLiteral("D:\\Other\\keep.txt")); // the drive is never emptied
    if (sibling)
        writeFile(QStringLiteral("D:\\Apps\\notes.txt"));

    // Both folders lie outside the installation and hold real plug-in files, so a list that was
    // obeyed without checking would show up as missing files.
    const QStringList pluginFolders = { QStringLiteral("C:\\Users\\tester\\AppData\\Local\\AdPlugin"),
                                        QStringLiteral("D:/Plugins/Advert") };
    for (const QString &pluginFolder : pluginFolders) {
        writeFile(pluginFolder + QStringLiteral("\\ad_init.png"));
        writeReadOnlyFile(pluginFolder + QStringLiteral("\\DSPAdvertPlugin.dll"));
        writeFile(pluginFolder + QStringLiteral("\\settings.json"));
    }
    if (pluginList) {
        // As the product writes it: CRLF, a blank line, a folder without plug-ins.
        writeFile(folder + QStringLiteral("\\plugin.ini"),
                  (pluginFolders.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nD:\\NoPlugins\r\n")).toUtf8());
    }

    QCOMPARE(runRemoval(), QList<bool>{ true });

    for (const QString &file : InstalledFiles)
        QVERIFY2(!exists(folder + QLatin1Char('/') + file), qPrintable(file));
    // The top folders are enough to check: a folder left anywhere below would keep its parents in
    // place.
    for (const char *item : { "bin", "data", "obs-plugins", "fonts", "VirtualCamera", "scene" })
        QVERIFY2(!exists(folder + QLatin1Char('/') + item), item);
    for (const QString &shortcut : shortcuts())
        QVERIFY2(!exists(shortcut), qPrintable(shortcut));
    // The product's own Start menu folder goes with its shortcuts, but the Programs folder, which
    // other software shares, must not.
    QVERIFY(!exists(Product::startMenuFolder().text()));
    QVERIFY(exists(QStringLiteral("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs")));
    QVERIFY(!exists(UserData));
    QVERIFY(exists(AppData));

    // Outside the installation: never the list's to remove (see pluginListLines).
    for (const QString &pluginFolder : pluginFolders) {
        for (const char *name : { "\\ad_init.png", "\\DSPAdvertPlugin.dll", "\\settings.json" })
            QVERIFY(exists(pluginFolder + QLatin1String(name)));
    }
    // The list names three folders outside: AdPlugin, Advert and NoPlugins. NoPlugins is counted
    // although it does not exist, and the blank line gives no message.
    QCOMPARE(readFile(AppData + QStringLiteral("\\TavioInstall.log")).count("outside the installation"), pluginList ? 3 : 0);
    QCOMPARE(exists(folder), folderStays);
    // The exact list also shows that the manifest, which lay in this folder, is gone.
    if (folderStays)
        QCOMPARE(snapshot(folder).keys(), QStringList{ QStringLiteral("plugin.ini") });
    QCOMPARE(exists(QStringLiteral("D:\\Apps")), parentStays);
    QVERIFY(exists(QStringLiteral("D:\\Other\\keep.txt")));

    // The whole uninstall entry goes, while the URL protocol keeps both its values.
    QVERIFY(recordedUninstallString().isEmpty());
    QVERIFY(RegistryKey(Product::UninstallKey).value(QStringLiteral("DisplayName")).isEmpty());
    QCOMPARE(RegistryKey(UrlProtocolKey).value(QStringLiteral("URL Protocol")), QStringLiteral("D:\\x.exe"));
    QVERIFY(!RegistryKey(UrlProtocolKey + QStringLiteral("\\shell\\open\\command")).value(QString()).isEmpty());

    QVERIFY(m_debug->contains(QStringLiteral("operator()")));
}

void TestUnInstall::pluginListLines_data()
{
    QTest::addColumn<QString>("line");      // "<folder>" stands for the installation folder
    QTest::addColumn<QString>("linkTo");    // the line's folder made a link to this one; empty for none
    QTest::addColumn<bool>("removed");

    QTest::newRow("inside") << "<folder>\\AdPlugin" << "" << true;
    QTest::newRow("inside, forward slashes") << "D:/Apps/CorvaneLite/AdPlugin" << "" << true;
    // The installation folder counts as inside itself.
    QTest::newRow("the folder itself") << "<folder>" << "" << true;
    QTest::newRow("system folder") << "C:\\Windows\\System32" << "" << false;
    QTest::newRow("another folder") << "D:\\Plugins\\Advert" << "" << false;
    // Begins with the installation folder's text but leads to D:\Plugins\Advert, as the two steps
    // up end at D:\. It must be resolved before it is compared.
    QTest::newRow("climbing out") << "<folder>\\..\\..\\Plugins\\Advert" << "" << false;
    // Becomes D:\Apps\CorvaneLite2\AdPlugin. Comparing leading characters alone would take it for
    // inside; the match has to end at a separator.
    QTest::newRow("a name that starts the same") << "<folder>2\\AdPlugin" << "" << false;
    QTest::newRow("relative") << "AdPlugin" << "" << false;
    QTest::newRow("share") << "\\\\server\\share\\AdPlugin" << "" << false;
    // The text of the line lies inside the installation, and only looking at the folder on disk
    // shows that it leads elsewhere.
    QTest::newRow("a link inside to the system folder") << "<folder>\\AdPlugin" << "C:\\Windows\\System32" << false;
}

// The plug-in list lies in the installation folder, which the user may
// write: it removes the plug-in files of folders inside the installation
// only, and says so in the log for any other line.
void TestUnInstall::pluginListLines()
{
    QFETCH(QString, line);
    QFETCH(QString, linkTo);
    QFETCH(bool, removed);
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    // Done before target is taken from the line, so that the files are planted at the real path
    // and not under the placeholder.
    line.replace(QLatin1String("<folder>"), folder);
    // Where the line leads: a plug-in's files, and a file of another program.
    const QString target = linkTo.isEmpty() ? line : linkTo;
    if (!Platform::isEmulated() && !(target.startsWith(QLatin1String("D:")) && linkTo.isEmpty()))
        QSKIP("the tests write only to the drive D: of a real computer, and Wine makes no folder links");
    install(folder);
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    writeFile(folder + QStringLiteral("\\plugin.ini"), line.toUtf8() + "\r\n");

    const QStringList pluginFiles = { target + QStringLiteral("\\ad_init.png"),
                                      target + QStringLiteral("\\DSPAdvertPlugin.dll") };
    // A relative line names nothing the test could put files into.
    const bool reachable = WindowsPath(target).isAbsolute();
    if (reachable) {
        for (const QString &file : pluginFiles)
            writeReadOnlyFile(file, "plug-in");
        // Not a plug-in file, so it has to survive in every row, also where the plug-in files
        // beside it are removed.
        writeFile(target + QStringLiteral("\\other.dll"), "theirs");
    }
    // The files were written straight to the target, and the link is put at the line's place
    // afterwards. The first argument is what the link points to, the second is the link.
    if (!linkTo.isEmpty())
        makeLink(linkTo, line);

    QCOMPARE(runRemoval(), QList<bool>{ true });

    if (reachable) {
        for (const QString &file : pluginFiles)
            QCOMPARE(exists(file), !removed);
        QCOMPARE(readFile(target + QStringLiteral("\\other.dll")), QByteArray("theirs"));
    }
    const QByteArray log = readFile(AppData + QStringLiteral("\\TavioInstall.log"));
    // Either message will do, since a folder can be turned down for its path or for being a link.
    // A line that was obeyed must give neither.
    QCOMPARE(log.contains("outside the installation") || log.contains("not following"), !removed);
}

// The list is read only as a plain file of the installation folder: one
// that is a link is not followed, and what a list says stays out of the log,
// which the user reads, whatever file of the system it came from.
void TestUnInstall::pluginListThatIsALink()
{
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows");
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    install(folder);
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    const QString secret = QStringLiteral("C:\\Windows\\System32\\secret.txt");
    // The first line names a folder inside the installation, so a list that was read would cost it
    // ad_init.png. The second is no such folder, so a list that was read would bring its text into
    // the log as a refused line.
    writeFile(secret, (folder + QStringLiteral("\\AdPlugin\r\nAdministrator password: Hunter2\r\n")).toUtf8());
    makeLink(secret, folder + QStringLiteral("\\plugin.ini"));
    writeReadOnlyFile(folder + QStringLiteral("\\AdPlugin\\ad_init.png"), "plug-in");

    QCOMPARE(runRemoval(), QList<bool>{ true });

    // The file is still there only because the list behind the link was not acted on.
    QVERIFY(exists(folder + QStringLiteral("\\AdPlugin\\ad_init.png")));
    QVERIFY(!readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("Hunter2"));
    QVERIFY(exists(secret));
}

void TestUnInstall::readOnlyAndHiddenEntries()
{
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    install(folder);
    // Not in the manifest, and the leading dot hides it from a plain directory listing on Unix. A
    // removal that overlooked it could take the folder for empty.
    writeFile(folder + QStringLiteral("\\data\\cache\\.keep"), "hidden");
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));

    QCOMPARE(runRemoval(), QList<bool>{ true });

    for (const QString &file : ReadOnlyFiles)
        QVERIFY2(!exists(folder + QLatin1Char('/') + file), qPrintable(file));
    QVERIFY(!exists(folder + QStringLiteral("\\bin")));
    QCOMPARE(readFile(folder + QStringLiteral("\\data\\cache\\.keep")), QByteArray("hidden"));
    // Snapshots list folders as well as files. data/locale and data/themes are gone, so only the
    // folders leading to the foreign file remain, and the removal still counts as a success.
    QCOMPARE(snapshot(folder).keys(),
             (QStringList{ QStringLiteral("data"), QStringLiteral("data/cache"), QStringLiteral("data/cache/.keep") }));
    QVERIFY(recordedUninstallString().isEmpty());
}

void TestUnInstall::noRecordedFolder_data()
{
    QTest::addColumn<QString>("uninstallString"); // null: no entry at all
    QTest::newRow("no entry") << QString();
    QTest::newRow("no UninstallString") << QStringLiteral("<none>");
    QTest::newRow("empty UninstallString") << QStringLiteral("");
}

void TestUnInstall::noRecordedFolder()
{
    QFETCH(QString, uninstallString);
    if (!uninstallString.isNull())
        record(uninstallString == QLatin1String("<none>") ? QString() : uninstallString);
    // A complete installation stands in a likely place, so a removal that guessed a folder when
    // none is recorded would be caught.
    install(QStringLiteral("D:\\Apps\\CorvaneLite"));
    writeFile(QStringLiteral("D:\\Apps\\CorvaneLite\\plugin.ini"), "D:\\Plugins\\Advert\n");
    writeFile(QStringLiteral("D:\\Plugins\\Advert\\ad_init.png"));
    writeShortcuts();
    auto expected = driveC();
    // The per-user data goes even when no folder is recorded, so it is taken out of the expected
    // state. The prefix has no slash at its end and so also matches the folder's own entry. keys()
    // returns a separate list, which makes removing from the map inside the loop possible.
    for (const QString &entry : expected.keys()) {
        if (entry.startsWith(QLatin1String("Users/tester/AppData/Roaming/CorvaneLite")))
            expected.remove(entry);
    }
    const auto driveD = snapshot(QStringLiteral("D:"));
    const QByteArray registry = registryState();

    QCOMPARE(runRemoval(), QList<bool>{ false });

    QVERIFY(!exists(UserData));
    QCOMPARE(driveC(), expected); // nothing logged either
    QCOMPARE(snapshot(QStringLiteral("D:")), driveD);
    QCOMPARE(registryState(), registry);
    QVERIFY(m_debug->contains(QStringLiteral("Can't find m_currentAppPath!")));
    QVERIFY(!m_debug->contains(QStringLiteral("regsvr32")));
}

void TestUnInstall::recordedFolderGone()
{
    // Nothing exists at this path. The removal still succeeds and clears the entry, so a folder
    // deleted by hand does not leave it behind for good.
    record(QStringLiteral("D:\\Gone\\CorvaneLite\\CorvaneLiteUninstall.exe"));

    QCOMPARE(runRemoval(), QList<bool>{ true });

    QVERIFY(recordedUninstallString().isEmpty());
    QCOMPARE(RegistryKey(UrlProtocolKey).value(QStringLiteral("URL Protocol")), QStringLiteral("D:\\x.exe"));
}

void TestUnInstall::regsvr32_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("stand-in in System32") << true;
    QTest::newRow("none in System32") << false;
}

void TestUnInstall::regsvr32()
{
    QFETCH(bool, present);
    // Windows always has a regsvr32 of its own in its system folder.
    if (!Platform::isEmulated() && present)
        QSKIP("a real computer runs its own regsvr32, not a stand-in");
    putStandIn(present);
    // On D:, so that the check below can tell the original library from a copy made elsewhere. The
    // spaces and brackets test that the path is passed on whole.
    const QString folder = QStringLiteral("D:/Program Files (x86)/CorvaneLite");
    install(folder);
    record(QStringLiteral("D:/Program Files (x86)/CorvaneLite\\CorvaneLiteUninstall.exe"));

    QCOMPARE(runRemoval(), QList<bool>{ true });
    QVERIFY(!exists(folder));

    if (present) {
        // Done by the time the removal ends, on a copy of the library in a
        // folder of the administrators' (it runs the library's code), which
        // was there while regsvr32 ran and is gone now.
        const QList<QByteArray> call = standInRecord().split('\n');
        // One call gives five parts when split: the library, "/u", "/s", "library there" and an
        // empty one after the last line break. As nothing follows that, a second call is ruled out
        // as well.
        QCOMPARE(call.mid(1), (QList<QByteArray>{ "/u", "/s", "library there", "" }));
        const QString library = QString::fromUtf8(call.constFirst());
        QVERIFY2(library.endsWith(QStringLiteral("\\CVNCam.dll")) && !library.startsWith(QStringLiteral("D:")), qPrintable(library));
        // path() is the folder that held the copy, so this checks that the folder is gone and not
        // just the library.
        QVERIFY(!QFileInfo::exists(QFileInfo(QString(library).replace(QLatin1Char('\\'), QLatin1Char('/'))).path()));
        QTest::qWait(300); // a second call would have been started by now
        // A single call writes four line breaks, one for each line.
        QCOMPARE(standInRecord().count('\n'), 4);
    } else if (!Platform::isEmulated()) {
        QVERIFY(m_debug->contains(QStringLiteral("regsvr32 #1 succeeded: ")));
    } else {
        // The failure shows only in the debug output; the removal was still reported as successful
        // above.
        QVERIFY(m_debug->contains(QStringLiteral("regsvr32 #1 failed: ")));
    }
}

void TestUnInstall::linksInsideAreNotFollowed()
{
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows, and Wine makes no folder links");
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    install(folder);
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));

    // The user's own things, reached only through links; one of them under a
    // name the installation wrote too.
    writeFile(QStringLiteral("C:\\Windows\\Fonts\\simsun.ttc"), "system font");
    // The same name as the recorded fonts/CorvaneSans.ttf. Once fonts is a link to this folder,
    // deleting the recorded path without looking at the folder would delete this file.
    writeFile(QStringLiteral("C:\\Windows\\Fonts\\CorvaneSans.ttf"), "the system's own");
    writeFile(QStringLiteral("D:\\Photos\\2024\\a.jpg"), "photo");
    writeFile(QStringLiteral("D:\\Photos\\b.jpg"), "photo");
    // Taken once all the link targets exist, so any difference afterwards comes from the removal.
    const auto windowsBefore = snapshot(QStringLiteral("C:\\Windows"));
    const auto photosBefore = snapshot(QStringLiteral("D:\\Photos"));

    makeLink(QStringLiteral("D:\\Photos"), folder + QStringLiteral("\\bin\\photos"));
    makeLink(QStringLiteral("D:\\Photos\\b.jpg"), folder + QStringLiteral("\\bin\\32bit\\b.jpg"));
    // The real folder has to make way before a link can take its name.
    QVERIFY(QDir(host(folder + QStringLiteral("\\fonts"))).removeRecursively());
    makeLink(QStringLiteral("C:\\Windows\\Fonts"), folder + QStringLiteral("\\fonts"));
    makeLink(QStringLiteral("D:\\Photos\\b.jpg"), shortcuts().first());
    makeLink(QStringLiteral("D:\\Photos"), UserData + QStringLiteral("\\photos"));
    // The Links folder is inside the installation and so allowed. The plug-in file in it is a
    // link, of which only the link itself may go.
    writeFile(folder + QStringLiteral("\\plugin.ini"), (folder + QStringLiteral("\\Links\n")).toUtf8());
    makeLink(QStringLiteral("D:\\Photos\\b.jpg"), folder + QStringLiteral("\\Links\\ad_init.png"));

    QCOMPARE(runRemoval(), QList<bool>{ true });

    QCOMPARE(snapshot(QStringLiteral("C:\\Windows")), windowsBefore);
    QCOMPARE(snapshot(QStringLiteral("D:\\Photos")), photosBefore);
    // The installation's files are gone; the links someone put in its
    // folders are not the installation's, and stay.
    QCOMPARE(snapshot(folder + QStringLiteral("\\bin")).keys(),
             (QStringList{ QStringLiteral("32bit"), QStringLiteral("32bit/b.jpg"), QStringLiteral("photos") }));
    // The link stands where the manifest records a folder, but it is not the folder the
    // installation made, so it stays too.
    QVERIFY(QFileInfo(host(folder + QStringLiteral("\\fonts"))).isSymLink());
    QVERIFY(readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("not following"));
    // These links are deleted because their own places belong to the product: the shortcut, the
    // per-user data and a plug-in file. The comparison of D:\Photos above shows that their targets
    // were spared.
    QVERIFY(!exists(shortcuts().first()));
    QVERIFY(!exists(UserData));
    QVERIFY(!exists(folder + QStringLiteral("\\Links\\ad_init.png")));
}

void TestUnInstall::installFolderThatIsALink_data()
{
    QTest::addColumn<QString>("uninstallString");
    QTest::newRow("plain") << QStringLiteral("D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe");
    QTest::newRow("trailing separator") << QStringLiteral("D:\\Apps\\CorvaneLite\\\\CorvaneLiteUninstall.exe");
}

void TestUnInstall::installFolderThatIsALink()
{
    QFETCH(QString, uninstallString);
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows, and Wine makes no folder links");
    const QString target = QStringLiteral("C:\\Windows");
    // The files and the manifest really lie behind the link, so a removal that followed it would
    // find everything it needs to empty the target.
    install(target);
    writeFile(target + QStringLiteral("\\plugin.ini"), "D:\\Plugins\n");
    writeFile(QStringLiteral("D:\\Plugins\\ad_init.png"));
    const auto before = snapshot(QStringLiteral("C:\\Windows"));
    makeLink(target, QStringLiteral("D:\\Apps\\CorvaneLite"));
    record(uninstallString);
    writeShortcuts();

    QCOMPARE(runRemoval(), QList<bool>{ true });

    // The target still exists, so this can be true only if the link itself was removed.
    QVERIFY(!exists(QStringLiteral("D:\\Apps\\CorvaneLite")));
    QCOMPARE(snapshot(QStringLiteral("C:\\Windows")), before);
    QVERIFY(exists(QStringLiteral("D:\\Plugins\\ad_init.png")));
    for (const QString &shortcut : shortcuts())
        QVERIFY2(!exists(shortcut), qPrintable(shortcut));
    QVERIFY(recordedUninstallString().isEmpty());
    QVERIFY(!m_debug->contains(QStringLiteral("regsvr32")));
}

void TestUnInstall::editedRecord_data()
{
    // With 1 the installation made only CorvaneLite. With 3 it also made Me and Keep, which may
    // then go.
    QTest::addColumn<int>("createdLevels"); // of D:\Keep\Me\CorvaneLite
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("levelsRemoved"); // D:\Keep\Me and D:\Keep

    QTest::newRow("as written, the folder made") << 1 << "" << false;
    QTest::newRow("as written, all three levels made") << 3 << "" << true;
    QTest::newRow("L raised") << 1 << "raise L" << false;
    QTest::newRow("the user's file added") << 1 << "add a file" << false;
    QTest::newRow("manifest deleted") << 1 << "delete" << false;
    QTest::newRow("journal left, L raised, the user's file") << 1 << "journal" << false;
}

// The manifest and the journal lie in the installation folder, which the
// user may write; the removal runs as administrator. It removes more than
// the installation made only when the manifest matches the seal that the
// installation wrote under HKEY_LOCAL_MACHINE.
void TestUnInstall::editedRecord()
{
    QFETCH(int, createdLevels);
    QFETCH(QString, edit);
    QFETCH(bool, levelsRemoved);
    const QString folder = QStringLiteral("D:\\Keep\\Me\\CorvaneLite");
    const QString manifest = folder + QLatin1Char('\\') + InstallManifest::FileName;
    const QString userFile = folder + QStringLiteral("\\notes.txt");
    install(folder, createdLevels);
    record(QLatin1Char('"') + folder + QStringLiteral("\\CorvaneLiteUninstall.exe\""));

    // The edits come after install(), which wrote the manifest. The replacement works only in a
    // row with one created level: "L 1" becomes "L 3" and so claims D:\Keep\Me and D:\Keep as
    // well.
    if (edit == QLatin1String("raise L")) {
        writeFile(manifest, readFile(manifest).replace("L 1\n", "L 3\n"));
    } else if (edit == QLatin1String("add a file")) {
        writeFile(userFile, "mine");
        writeFile(manifest, readFile(manifest) + "F notes.txt\n");
    } else if (edit == QLatin1String("delete")) {
        QVERIFY(QFile::remove(host(manifest)));
    } else if (edit == QLatin1String("journal")) {
        writeFile(userFile, "mine");
        // The journal claims too many levels, the user's file and the parent folder. The manifest
        // beside it is untouched and still matches its seal.
        writeFile(folder + QLatin1Char('\\') + InstallManifest::JournalName, "L 3\nF notes.txt\nD ..\n");
    }

    QCOMPARE(runRemoval(), QList<bool>{ true });

    QCOMPARE(exists(QStringLiteral("D:\\Keep\\Me")), !levelsRemoved);
    QCOMPARE(exists(QStringLiteral("D:\\Keep")), !levelsRemoved);
    // Required only of the rows without an edit; for the others the test leaves open whether the
    // folder itself remains.
    if (edit.isEmpty())
        QVERIFY(!exists(folder));
    if (exists(userFile))
        QCOMPARE(readFile(userFile), QByteArray("mine"));
    // The file must exist in exactly the two rows that wrote it, which is to say that the removal
    // never deleted it.
    QCOMPARE(exists(userFile), edit == QLatin1String("add a file") || edit == QLatin1String("journal"));
    const bool edited = edit == QLatin1String("raise L") || edit == QLatin1String("add a file");
    // Only a changed manifest brings this message. A deleted one and a journal left behind do not.
    QCOMPARE(readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("does not match its seal"), edited);
    QVERIFY(recordedUninstallString().isEmpty());
}

void TestUnInstall::refusedFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("relative"); // found in the working folder
    QTest::newRow("C:") << QStringLiteral("C:") << false;
    QTest::newRow("C:\\") << QStringLiteral("C:\\") << false;
    QTest::newRow("D:/") << QStringLiteral("D:/") << false;
    // Stands for d:\\, with a small letter and two separators, so the test for a drive root must
    // allow for both.
    QTest::newRow("d:\\\\") << QStringLiteral("d:\\\\") << false;
    // Taken from wherever the installer runs, they name no installation.
    QTest::newRow("relative") << QStringLiteral("CorvaneLite") << true;
    QTest::newRow("drive-relative") << QStringLiteral("D:x") << true;
}

void TestUnInstall::refusedFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, relative);
    // Of a real computer only the drive D: is the tests' own.
    const bool real = !Platform::isEmulated();
    if (real && !folder.startsWith(QLatin1Char('D'), Qt::CaseInsensitive))
        QSKIP("the tests write only to the drive D: of a real computer");
    // A relative folder lands in the working folder, here one of this test's,
    // where it is written by its place on this machine. On Windows a
    // drive-relative one lands in that drive's current folder, its top one
    // for a process that never changed it.
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    // On the emulated computer "D:x" becomes an ordinary file name in the working folder, as a
    // colon means nothing special there. On a real one the lines below turn it into D:\x.
    QString planted = relative ? working.path() + QLatin1Char('/') + folder : folder;
    if (relative && real && folder.contains(QLatin1Char(':')))
        planted = folder.left(2) + QLatin1Char('\\') + folder.mid(2);
    // No created levels, as neither a drive root nor the working folder was made by the
    // installation.
    install(planted, 0);
    writeFile(planted + QStringLiteral("\\plugin.ini"), "D:\\Plugins\n");
    writeFile(QStringLiteral("D:\\Plugins\\ad_init.png"));
    writeFile(QStringLiteral("D:\\Apps\\notes.txt"));
    writeShortcuts();
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    const QString recorded = recordedUninstallString();
    // The emulated root holds the registry file as well as the drives, so one snapshot covers them
    // all. Its keys start with the drive's letter, such as "c/", which is what the filter below
    // looks for.
    const QString watched = real ? QStringLiteral("D:") : Platform::systemRoot();
    auto expected = snapshot(watched);
    // The per-user data goes even when the folder is refused, so it is not expected afterwards.
    for (const QString &entry : expected.keys()) {
        if (entry.startsWith(QLatin1String("c/Users/tester/AppData/Roaming/CorvaneLite")))
            expected.remove(entry);
    }
    const auto workingBefore = snapshot(working.path());

    // The results are only collected here and compared once the working folder is restored. A
    // failing QCOMPARE returns at once and would leave the process in a temporary folder that is
    // about to be deleted.
    const QList<bool> result = runRemoval();
    const auto workingAfter = snapshot(working.path());
    QDir::setCurrent(previous);

    QCOMPARE(result, QList<bool>{ false });
    QCOMPARE(snapshot(watched), expected);
    QCOMPARE(workingAfter, workingBefore);
    for (const QString &shortcut : shortcuts())
        QVERIFY2(exists(shortcut), qPrintable(shortcut));
    QCOMPARE(recordedUninstallString(), recorded);
    QVERIFY(!m_debug->contains(QStringLiteral("regsvr32")));
}

// The read-only attribute belongs to the file, not to one of its names:
// clearing it to delete one name would change the file under its other name.
void TestUnInstall::readOnlyFileWithAnotherName()
{
    if (!Platform::isEmulated())
        QSKIP("the tests make hard links with this machine's ln");
    const QString folder = QStringLiteral("D:\\Apps\\CorvaneLite");
    install(folder);
    record(folder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    const QString library = folder + QStringLiteral("\\bin\\32bit\\CVNCam.dll");
    const QString other = QStringLiteral("D:\\Backup\\CVNCam.dll");
    QDir().mkpath(host(QStringLiteral("D:\\Backup")));
    // Looks only in these two folders, not in PATH. If ln is not found the path is empty, the
    // program cannot start and the comparison with 0 fails.
    const QString ln = QStandardPaths::findExecutable(QStringLiteral("ln"), { QStringLiteral("/usr/bin"), QStringLiteral("/bin") });
    QCOMPARE(QProcess::execute(ln, { host(library), host(other) }), 0);
    const QFile::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Set through the other name, yet it holds for the library too, since both names lead to the
    // same file.
    QVERIFY(QFile::setPermissions(host(other), readOnly));

    QCOMPARE(runRemoval(), QList<bool>{ true });

    QVERIFY(exists(library));
    // The mask keeps the owner, group and other bits and drops those Qt reports for the current
    // user. A file read back as 0x4444 becomes 0x4044, the value of readOnly.
    QCOMPARE(QFileInfo(host(other)).permissions() & QFile::Permissions(0x7077), readOnly);
    QVERIFY(readFile(AppData + QStringLiteral("\\TavioInstall.log")).contains("has another name; left in place"));
    // A read-only file with a single name is still deleted, so the link count decides here and not
    // the attribute.
    QVERIFY(!exists(folder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe")));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it, as below.
TAVIO_TEST_GUILESS_MAIN(TestUnInstall)
#include "tst_uninstall.moc"
