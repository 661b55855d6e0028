#include "install/OffLineTask.h"

#include "extract/TavioJlCompress.h"
#include "globalinclude.h"
#include "install/FontFile.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/UnInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// A complete payload has 326 entries; fewer means files were in use.
constexpr int MinimumEntries = 300;

const QString RuntimeInstaller = QStringLiteral("vc_redist.x86.exe");
const QString DataFolder = QStringLiteral("\\Corvane"); // below APPDATA
const QString FontsFolder = QStringLiteral("C:\\Windows\\Fonts");
const QString FontsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
const QString ProtocolKey = QStringLiteral("HKEY_CLASSES_ROOT\\") + Product::Name;

QString withBackslashes(QString path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

// Windows refuses to delete a read-only file, so its attribute goes first.
void removeFile(const QString &windowsPath)
{
    const QString path = Platform::hostPath(windowsPath);
    if (!QFile::exists(path))
        return;
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
}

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
    DEBUG_LINE << "true";
    addRedegit(installPath);
    emit installReslut(true);
}

int OffLineTask::installTavio()
{
    emit flushLabel(QStringLiteral("正在安装Corvane..."));
    DEBUG_LINE << QString(28, QLatin1Char('=')) << installPath;
    return Tavio::JlCompress::extractArchive(m_archivePath, installPath).size();
}

void OffLineTask::installVc_r()
{
    const QString installer = withBackslashes(installPath + QLatin1Char('\\') + RuntimeInstaller);
    DEBUG_LINE << installer;

    const QString dataFolder = systemEnvironmentValue(QStringLiteral("APPDATA")) + DataFolder;
    const QString hostDataFolder = Platform::hostPath(dataFolder);
    if (!QDir(hostDataFolder).exists() && !QDir().mkdir(hostDataFolder)) {
        WRITE_LOG("TAVIO_DATA_PATH.mkdir fail");
        return;
    }

    const QString copy = dataFolder + QLatin1Char('\\') + RuntimeInstaller;
    if (QFile::exists(Platform::hostPath(installer))) {
        removeFile(copy);
        QFile::copy(Platform::hostPath(installer), Platform::hostPath(copy));
    }

    emit flushLabel(QStringLiteral("正在安装Corvane所需的VC库..."));
    runRuntimeInstaller(installer);
}

// The installer runs from the installation folder, which this elevated process
// has just written, and not from the per-user copy, which any program of the
// user could swap before it starts with administrator rights. It is started
// as a program with its arguments, never through a command interpreter, so
// that spaces, "&", "%" and non-ASCII characters in the path stay part of it.
void OffLineTask::runRuntimeInstaller(const QString &installer)
{
    const QStringList arguments = { QStringLiteral("/q"), QStringLiteral("/norestart") };
    DEBUG_LINE << installer << arguments;

    auto *process = new QProcess;
    process->setProgram(Platform::hostPath(installer));
    process->setArguments(arguments);
    // Nobody reads its output: a full pipe would stall it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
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
    const QString sourceFolder = installPath + QStringLiteral("\\fonts");
    const QDir source(Platform::hostPath(sourceFolder));
    if (source.exists()) {
        // QDir sorts by name, ignoring case, unless told otherwise.
        const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!entry.isFile() || entry.isSymLink())
                continue;
            const QString name = entry.fileName();
            const QString sourceFile = sourceFolder + QLatin1Char('/') + name;
            DEBUG_LINE << sourceFile;
            const QString destination = FontsFolder + QLatin1Char('\\') + name;
            removeFile(destination);
            QFile::copy(Platform::hostPath(sourceFile), Platform::hostPath(destination));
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
    const QString path = FontsFolder + QLatin1Char('\\') + fileName;
    const QString fullName = FontFile::fullName(Platform::hostPath(path));
    DEBUG_LINE << path << fullName;
    if (fullName.isEmpty())
        return;
    RegistryKey(FontsKey).setValue(fullName + QStringLiteral(" (TrueType)"), fileName);
    Platform::announceFont(path);
}

void runUnInstall(std::function<void(bool)> callback)
{
    UnInstall remover(std::move(callback));
    remover.deleteThread()->doTheDeleteAction();
}

void addRedegit(QString path)
{
    DEBUG_LINE << path;
    path = withBackslashes(path);
    DEBUG_LINE << path;
    const QString program = path + QLatin1Char('\\') + Product::Program;
    const QString uninstaller = path + QLatin1Char('\\') + Product::Uninstaller;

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
