#include "install/OffLineTask.h"

#include "extract/TavioJlCompress.h"
#include "globalinclude.h"
#include "install/FontFile.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/SafeRemove.h"
#include "removal/UnInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// A complete payload has 326 entries; fewer means files were in use.
constexpr int MinimumEntries = 300;

const QString DataFolder = QStringLiteral("\\Corvane"); // below APPDATA
const WindowsPath FontsFolder(QStringLiteral("C:\\Windows\\Fonts"));
const QString FontsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\") + Product::Name;

// QProcess kills its program when it is destroyed, but an installer that is
// still busy must be left to finish as if it had been started on its own. The
// process object moves to the application's thread, whose event loop outlives
// every run, and is deleted there once the program has ended; should the
// application end first, the object is never deleted and the program goes on.
void leaveRunning(QProcess *process)
{
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        process->moveToThread(app->thread());
}

} // namespace

OffLineTask::OffLineTask(QObject *parent)
    : QObject(parent)
{
}

void OffLineTask::doWork()
{
    if (needUnInstall) {
        emit flushLabel(QStringLiteral("正在卸载..."));
        emit flushProcess(100);
        // The installation goes on over whatever the removal left.
        runUnInstall([](bool succeeded) {
            DEBUG_LINE << (succeeded ? "true" : "false");
            DEBUG_LINE << (succeeded ? "uninstall succeed!" : "uninstall error!");
        });
    }
    DEBUG_LINE << "quit";

    emit flushLabel(QStringLiteral("正在安装..."));
    emit flushProcess(400);
    const int written = installTavio();
    // The start-up benchmark times the installation's steps by this line and
    // the other marked ones: their function names and first words.
    DEBUG_LINE << "file total file num: ============= " << written;
    if (written < MinimumEntries) {
        emit tavioisRunning();
        return;
    }

    emit flushProcess(450);
    emit setTimerSpeedSignal(40);
    installVc_r();
    installFonts();
    emit setTimerSpeedSignal(1);
    DEBUG_LINE << "true"; // read by the start-up benchmark

    addRedegit(installPath);
    emit installReslut(true);
}

void OffLineTask::setArchive(const QString &localPath)
{
    m_archivePath = localPath;
}

void OffLineTask::setRuntimeInstallerWaits(int startWait, int finishWait)
{
    m_installerStartWait = startWait;
    m_installerFinishWait = finishWait;
}

int OffLineTask::installTavio()
{
    emit flushLabel(QStringLiteral("正在安装Corvane..."));
    DEBUG_LINE << QString(28, QLatin1Char('=')) << installPath;
    return Tavio::JlCompress::extractArchive(m_archivePath, WindowsPath(installPath).local()).size();
}

void OffLineTask::installVc_r()
{
    const WindowsPath installer(Product::runtimeInstallerIn(WindowsPath(installPath)).native());
    DEBUG_LINE << installer;

    const WindowsPath dataFolder(systemEnvironmentValue(QStringLiteral("APPDATA")) + DataFolder);
    const QString localDataFolder = dataFolder.local();
    if (!QDir(localDataFolder).exists() && !QDir().mkdir(localDataFolder)) {
        WRITE_LOG("TAVIO_DATA_PATH.mkdir fail");
        return;
    }

    const QString copy = (dataFolder / Product::RuntimeInstaller).local();
    if (QFile::exists(installer.local())) {
        if (QFile::exists(copy))
            SafeRemove::removeFile(copy);
        QFile::copy(installer.local(), copy);
    }

    emit flushLabel(QStringLiteral("正在安装Corvane所需的VC库..."));
    runRuntimeInstaller(installer);
}

// The installer runs from the installation folder, which this elevated process
// has just written, and not from the per-user copy, which any program of the
// user could swap before it starts with administrator rights. It is started
// as a program with its arguments, never through a command interpreter, so
// that spaces, "&", "%" and non-ASCII characters in the path stay part of it.
void OffLineTask::runRuntimeInstaller(const WindowsPath &installer)
{
    const QStringList arguments = { QStringLiteral("/q"), QStringLiteral("/norestart") };
    // scripts/walkthrough shows this line (the function's name and values).
    DEBUG_LINE << installer << arguments;

    auto *process = new QProcess;
    Platform::setUpProgram(*process, installer, arguments);
    process->start();
    if (process->waitForStarted(m_installerStartWait))
        process->waitForFinished(m_installerFinishWait);
    else
        DEBUG_LINE << process->errorString();

    if (process->state() == QProcess::NotRunning)
        delete process;
    else
        leaveRunning(process);
}

void OffLineTask::installFonts()
{
    const WindowsPath sourceFolder = WindowsPath(installPath) / QStringLiteral("fonts");
    const QDir source(sourceFolder.local());
    if (source.exists()) {
        // QDir sorts by name, ignoring case, unless told otherwise.
        const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!entry.isFile() || entry.isSymLink())
                continue;
            const QString name = entry.fileName();
            // The start-up benchmark takes the first of these lines for the
            // start of the font step.
            DEBUG_LINE << sourceFolder.text() + QLatin1Char('/') + name;
            const WindowsPath destination = FontsFolder / name;
            const QString localDestination = destination.local();
            if (QFile::exists(localDestination))
                SafeRemove::removeFile(localDestination);
            QFile::copy(entry.filePath(), localDestination);
            registerFont(name);
        }
    }
    emit flushLabel(QStringLiteral("正在安装主播喜欢的字体..."));
}

// Windows loads the fonts that the registry records, at sign-in; a file that
// is merely copied into the fonts folder stays unused. The font that ends up
// in the folder is recorded, which is the old one when the system held it.
void OffLineTask::registerFont(const QString &fileName)
{
    const WindowsPath font = FontsFolder / fileName;
    const QString fullName = FontFile::fullName(font.local());
    DEBUG_LINE << font << fullName;
    if (fullName.isEmpty())
        return;
    RegistryKey(FontsKey).setValue(fullName + QStringLiteral(" (TrueType)"), fileName);
    Platform::announceFont(font);
}

void runUnInstall(std::function<void(bool)> callback)
{
    UnInstall remover(std::move(callback));
    remover.deleteThread()->doTheDeleteAction();
}

void addRedegit(QString path)
{
    DEBUG_LINE << path;
    const WindowsPath folder(WindowsPath(path).native());
    DEBUG_LINE << folder;
    const QString program = Product::programIn(folder).text();
    const QString uninstaller = Product::uninstallerIn(folder).text();

    RegistryKey uninstall(Product::UninstallKey);
    uninstall.setValue(QStringLiteral("DisplayIcon"), program);
    uninstall.setValue(QStringLiteral("DisplayName"), Product::Name);
    uninstall.setValue(QStringLiteral("DisplayVersion"), Product::Version);
    uninstall.setValue(QStringLiteral("CorvanePath"), program);
    uninstall.setValue(QStringLiteral("CorvaneInitPath"), program);
    uninstall.setValue(QStringLiteral("Publisher"), QStringLiteral("Marlet"));
    uninstall.setValue(QStringLiteral("UninstallString"), uninstaller);
    uninstall.setValue(QStringLiteral("DisplayVersionType"), Product::VersionType);

    {
        RegistryKey protocol(ProtocolKey);
        protocol.setValue(QString(), QStringLiteral("CorvaneProtocol"));
        protocol.setValue(QStringLiteral("URL Protocol"), program);
    }
    const struct {
        QString subkey;
        QString data;
    } subkeys[] = {
        { QStringLiteral("\\DefaultIcon"), QStringLiteral("") },
        { QStringLiteral("\\shell"), QStringLiteral("open") },
        { QStringLiteral("\\shell\\open"), QStringLiteral("open") },
        { QStringLiteral("\\shell\\open\\command"), QLatin1Char('"') + program + QStringLiteral("\" \"%1\"") },
    };
    for (const auto &key : subkeys)
        RegistryKey(ProtocolKey + key.subkey).setValue(QString(), key.data);

    uninstall.sync();
}
