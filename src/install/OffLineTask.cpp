#include "install/OffLineTask.h"

#include "extract/TavioJlCompress.h"
#include "globalinclude.h"
#include "install/EarlierInstallation.h"
#include "install/FontFile.h"
#include "install/InstallFolder.h"
#include "install/InstallCheck.h"
#include "install/InstallTransaction.h"
#include "install/PayloadCopies.h"
#include "install/RunLock.h"
#include "log/Log.h"
#include "platform/OpenFolder.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"
#include "removal/DeleteDirectoryThread.h"
#include "removal/SafeRemove.h"
#include "removal/UnInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

const QString DataFolder = QLatin1Char('\\') + Product::Brand; // below APPDATA
const WindowsPath FontsFolder(QStringLiteral("C:\\Windows\\Fonts"));
const QString FontsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");

} // namespace

OffLineTask::OffLineTask(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<InstallOutcome>();
}

OffLineTask::~OffLineTask() = default;

void OffLineTask::doWork()
{
    // One run at a time on the computer: one of another installer window,
    // or of the uninstaller, is waited for.
    RunLock run;
    run.lock();
    // A run before this one that could not be finished (its registration
    // failed, an earlier file could not go back) is finished first: a new
    // run would take its record, and with it the only way to what it left.
    const InstallOutcome pending = InstallTransaction::finishCommitted();
    if (pending != InstallOutcome::Installed) {
        WRITE_LOG("an earlier installation run cannot be finished yet");
        InstallTransaction(WindowsPath(installPath), createdLevels, WindowsPath()).removeMadeLevels();
        fail(pending);
        return;
    }
    // Nothing is removed or written for a run that cannot succeed.
    QString detail;
    const InstallOutcome ready = InstallCheck::check(WindowsPath(installPath), m_archivePath, &detail);
    if (ready != InstallOutcome::Installed) {
        WRITE_LOG("check failed: %s", detail.toUtf8().constData());
        fail(ready);
        return;
    }

    // The earlier installation in another folder goes with the new one's
    // commit, once the new one is in place and registered.
    m_replaced = needUnInstall ? EarlierInstallation::elsewhereThan(installPath) : WindowsPath();
    if (needUnInstall) {
        emit flushLabel(QStringLiteral("正在卸载..."));
        emit flushProcess(100);
    }
    DEBUG_LINE << "quit";

    emit flushLabel(QStringLiteral("正在安装..."));
    emit flushProcess(400);
    int written = 0;
    const InstallOutcome installed = installTavio(&written);
    // The start-up benchmark times the installation's steps by this line and
    // the other marked ones: their function names and first words.
    DEBUG_LINE << "file total file num: ============= " << written;
    if (installed != InstallOutcome::Installed) {
        fail(installed);
        return;
    }
    if (needUnInstall)
        DEBUG_LINE << (m_replaced.isEmpty() ? "uninstall error!" : "uninstall succeed!");

    emit flushProcess(450);
    emit setTimerSpeedSignal(40);
    // Deleting the earlier files waits on the disk, the runtime installer on
    // its own process: neither needs the other. Only file acts go on the
    // short-lived thread: a program it started and left running would
    // outlive the thread its process object belongs to.
    const std::unique_ptr<QThread> removal(QThread::create([this] { m_transaction->removeMovedAside(); }));
    removal->start();
    installVc_r();
    installFonts();
    removal->wait();
    m_transaction->finish();
    emit setTimerSpeedSignal(1);
    DEBUG_LINE << "true"; // read by the start-up benchmark
    emit installReslut(true);
}

// Files in use keep the notice the product has always shown for them.
void OffLineTask::fail(InstallOutcome cause)
{
    if (cause == InstallOutcome::InUse)
        emit tavioisRunning();
    else
        emit installFailed(cause);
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

InstallOutcome OffLineTask::installTavio(int *written)
{
    emit flushLabel(QStringLiteral("正在安装%1...").arg(Product::Brand));
    DEBUG_LINE << QString(28, QLatin1Char('=')) << installPath;
    *written = 0;
    if (!remakeFolder())
        return InstallOutcome::FolderNotCreatable;
    m_transaction = std::make_unique<InstallTransaction>(WindowsPath(installPath), createdLevels, m_replaced);
    const InstallOutcome staged = m_transaction->stage(m_archivePath, written);
    if (staged != InstallOutcome::Installed)
        return staged;
    // The commit's renames and registry writes leave a core idle: the
    // runtime installer and the fonts are taken from the payload meanwhile.
    const std::unique_ptr<QThread> copying(QThread::create([this] { prepareCopies(); }));
    copying->start();
    const InstallOutcome committed = m_transaction->commit();
    copying->wait();
    if (committed != InstallOutcome::Installed) {
        m_runtimeCopy.reset();
        m_fontCopies.reset();
    }
    return committed;
}

void OffLineTask::prepareCopies()
{
    m_runtimeCopy = std::make_unique<PayloadCopies>(m_archivePath);
    m_runtimeCopy->extract(Product::RuntimeInstaller);
    m_fontCopies = std::make_unique<PayloadCopies>(m_archivePath);
    for (const QString &entry : fontsIn(m_fontCopies->names()))
        m_fontCopies->extract(entry);
}

// The copies prepared for a step, or new ones when the step runs alone.
std::unique_ptr<PayloadCopies> OffLineTask::copies(std::unique_ptr<PayloadCopies> &prepared) const
{
    return prepared ? std::move(prepared) : std::make_unique<PayloadCopies>(m_archivePath);
}

// The page makes the folder before the run; a retry after a failure, which
// removes what the run made, makes it again, and counts it again as this
// installation's.
bool OffLineTask::remakeFolder()
{
    int remade = 0;
    QString reason;
    if (!InstallFolder::create(WindowsPath(installPath), &remade, &reason)) {
        WRITE_LOG("cannot make the folder again: %s", reason.toUtf8().constData());
        return false;
    }
    createdLevels = qMax(createdLevels, remade);
    return true;
}

// The runtime installer that runs with this process's administrator rights
// is a copy of the payload's, in a folder of the administrators' own: the
// one in the installation folder is any user's to swap when that folder is
// theirs to write (a folder of D:\), and so is the per-user copy.
void OffLineTask::installVc_r()
{
    DEBUG_LINE << Product::runtimeInstallerIn(WindowsPath(installPath)).native();

    // Without APPDATA the per-user folder would be a folder at the drive's
    // root, anybody's; the copy is then left out, the installation not.
    OpenFolder dataFolder;
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    if (appData.isEmpty()) {
        WRITE_LOG("APPDATA is not set: no per-user copy of %s", Product::RuntimeInstaller.toUtf8().constData());
    } else if (!(dataFolder = makeDataFolder(WindowsPath(appData + DataFolder))).isOpen()) {
        return;
    }

    emit flushLabel(QStringLiteral("正在安装%1所需的VC库...").arg(Product::Brand));
    const std::unique_ptr<PayloadCopies> copies = this->copies(m_runtimeCopy);
    const QString installer = copies->extract(Product::RuntimeInstaller);
    if (installer.isEmpty())
        return;
    if (dataFolder.isOpen() && !copies->folder().copy(Product::RuntimeInstaller, dataFolder, Product::RuntimeInstaller))
        WRITE_LOG("cannot copy to %s: %s", logPath(dataFolder.filePath(Product::RuntimeInstaller)).constData(),
                  copies->folder().errorText().toUtf8().constData());
    if (!runRuntimeInstaller(WindowsPath::fromLocal(installer)))
        copies->keepUntilRestart();
}

// The product looks for the runtime installer in its per-user data folder.
// Not open when that folder cannot be made, which skips the runtime step.
// The folder is the user's: it is opened from its drive, never through a
// link, and the copy is written anew in it, never through a file that was
// there.
OpenFolder OffLineTask::makeDataFolder(const WindowsPath &dataFolder)
{
    const QFileInfo data(QDir::cleanPath(dataFolder.local()));
    const OpenFolder folder = SafeRemove::open(data.path()).makeFolder(data.fileName());
    if (!folder.isOpen())
        WRITE_LOG("TAVIO_DATA_PATH.mkdir fail");
    return folder;
}

// Started as a program with its arguments, never through a command
// interpreter, so that spaces, "&", "%" and non-ASCII characters in the
// path stay part of it. False when it is left running.
bool OffLineTask::runRuntimeInstaller(const WindowsPath &installer)
{
    const QStringList arguments = { QStringLiteral("/q"), QStringLiteral("/norestart") };
    // scripts/walkthrough shows this line (the function's name and values).
    DEBUG_LINE << installer << arguments;

    auto *process = new QProcess;
    Platform::setUpProgram(*process, installer, arguments);
    process->start();
    if (!process->waitForStarted(m_installerStartWait))
        DEBUG_LINE << process->errorString();
    // An installer still busy after the wait is left to finish on its own.
    return Platform::waitOrLeaveRunning(process, m_installerFinishWait);
}

// The payload's fonts, copied from the payload itself: never what the user
// may have put into the installation folder's fonts folder, nor what a link
// there leads to.
void OffLineTask::installFonts()
{
    const WindowsPath sourceFolder = WindowsPath(installPath) / QStringLiteral("fonts");
    QList<WindowsPath> installed;
    const OpenFolder fonts = OpenFolder::open(QDir::cleanPath(FontsFolder.local()));
    const std::unique_ptr<PayloadCopies> copies = this->copies(m_fontCopies);
    for (const QString &entry : fontsIn(copies->names())) {
        const QString name = QFileInfo(entry).fileName();
        // The start-up benchmark takes the first of these lines for the
        // start of the font step.
        DEBUG_LINE << sourceFolder.text() + QLatin1Char('/') + name;
        if (copies->extract(entry).isEmpty())
            continue;
        // A font the system holds open cannot be replaced; the old one then stays.
        if (!copies->folder().copy(name, fonts, name))
            WRITE_LOG("cannot copy %s: %s", (FontsFolder / name).text().toUtf8().constData(),
                      copies->folder().errorText().toUtf8().constData());
        if (registerFont(name))
            installed.append(FontsFolder / name);
    }
    // One announcement for all: every running program rereads its fonts.
    Platform::announceFonts(installed);
    emit flushLabel(QStringLiteral("正在安装主播喜欢的字体..."));
}

// The files of the payload's "fonts" folder (not of folders below it), in
// the order of their names.
QStringList OffLineTask::fontsIn(const QStringList &entries)
{
    const QString folder = QStringLiteral("fonts/");
    QStringList names;
    for (const QString &name : entries) {
        if (name.startsWith(folder, Qt::CaseInsensitive) && name.size() > folder.size()
            && !name.midRef(folder.size()).contains(QLatin1Char('/')))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Windows loads the fonts that the registry records, at sign-in; a file that
// is merely copied into the fonts folder stays unused. The font that ends up
// in the folder is recorded, which is the old one when the system held it.
// A name that another program's font file already holds stays with it.
bool OffLineTask::registerFont(const QString &fileName)
{
    const WindowsPath font = FontsFolder / fileName;
    const QString fullName = FontFile::fullName(font.local());
    DEBUG_LINE << font << fullName;
    if (fullName.isEmpty())
        return false;

    RegistryKey fonts(FontsKey);
    const QString valueName = fullName + QStringLiteral(" (TrueType)");
    const QString recorded = fonts.value(valueName);
    if (!recorded.isEmpty() && recorded.compare(fileName, Qt::CaseInsensitive) != 0 && isFontFile(recorded)) {
        WRITE_LOG("%s stays with %s", valueName.toUtf8().constData(), recorded.toUtf8().constData());
        return false;
    }
    if (!fonts.setValue(valueName, fileName)) {
        WRITE_LOG("cannot record %s: %s", valueName.toUtf8().constData(), fonts.errorText().toUtf8().constData());
        return false;
    }
    return true;
}

// A font's registry data names its file in the fonts folder, or elsewhere by
// a full path.
bool OffLineTask::isFontFile(const QString &recorded)
{
    const WindowsPath path(recorded);
    return QFileInfo((path.isAbsolute() ? path : FontsFolder / recorded).local()).isFile();
}

void runUnInstall(std::function<void(bool)> callback)
{
    UnInstall remover(std::move(callback));
    remover.deleteThread()->doTheDeleteAction();
}

bool addRedegit(QString path)
{
    DEBUG_LINE << path;
    const WindowsPath folder(WindowsPath(path).native());
    DEBUG_LINE << folder;
    const QString program = Product::programIn(folder).text();
    const QString uninstaller = Product::uninstallerIn(folder).text();
    const QString protocol = Product::ProtocolKey;

    const struct {
        QString key;
        QString name;
        QString data;
    } values[] = {
        { Product::UninstallKey, QStringLiteral("DisplayIcon"), quoted(program) },
        { Product::UninstallKey, QStringLiteral("DisplayName"), Product::Name },
        { Product::UninstallKey, QStringLiteral("DisplayVersion"), Product::Version },
        { Product::UninstallKey, Product::Brand + QStringLiteral("Path"), program },
        { Product::UninstallKey, Product::Brand + QStringLiteral("InitPath"), program },
        { Product::UninstallKey, QStringLiteral("Publisher"), Product::Publisher },
        { Product::UninstallKey, QStringLiteral("UninstallString"), quoted(uninstaller) },
        { Product::UninstallKey, QStringLiteral("DisplayVersionType"), Product::VersionType },
        { protocol, QString(), Product::Brand + QStringLiteral("Protocol") },
        { protocol, QStringLiteral("URL Protocol"), program },
        { protocol + QStringLiteral("\\DefaultIcon"), QString(), QStringLiteral("") },
        { protocol + QStringLiteral("\\shell"), QString(), QStringLiteral("open") },
        { protocol + QStringLiteral("\\shell\\open"), QString(), QStringLiteral("open") },
        { protocol + QStringLiteral("\\shell\\open\\command"), QString(),
          quoted(program) + QStringLiteral(" \"%1\"") },
    };
    // A later run finds this installation only by these values: one that
    // cannot be written fails the run.
    for (const auto &value : values) {
        RegistryKey key(value.key);
        if (!key.setValue(value.name, value.data)) {
            WRITE_LOG("cannot write %s\\%s: %s", value.key.toUtf8().constData(), value.name.toUtf8().constData(),
                      key.errorText().toUtf8().constData());
            return false;
        }
    }
    return true;
}
