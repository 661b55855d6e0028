#include "install/Loading.h"

#include "globalinclude.h"
#include "install/OffLineTask.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "ui_Loading.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMovie>
#include <QThread>
#include <QTimer>

namespace {

constexpr int LastStep = 500;
constexpr int StepInterval = 40; // ms

} // namespace

Loading::Loading(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent)
    , ui(new Ui::Loading)
{
    // Before the form's style sheets: changing the flags of a styled page
    // re-polishes every widget on it, images and fonts included.
    setWindowFlags(flags);
    ui->setupUi(this);

    ui->pushButton->hide();
    ui->widget_start->hide();
    ui->widget_failure->hide();
    ui->progressBar->setMaximum(LastStep);

    workThread = new QThread;
    task = new OffLineTask;
    task->moveToThread(workThread);
    connect(workThread, &QThread::started, task, &OffLineTask::doWork);
    connect(task, &OffLineTask::installReslut, this, &Loading::installFinished);
    connect(task, &OffLineTask::flushProcess, this, &Loading::flushProcessSlots);
    connect(task, &OffLineTask::flushLabel, this, &Loading::flushLabelSlots);
    connect(task, &OffLineTask::setTimerSpeedSignal, this, &Loading::setTimerSpeedSlots);
    connect(task, &OffLineTask::tavioisRunning, this, &Loading::tavioisRunningSlots);
    connect(workThread, &QThread::finished, this, [this] {
        --unfinishedRuns;
        emit runEnded();
    });

    timer = new QTimer;
    connect(timer, &QTimer::timeout, this, &Loading::timeOutSlots);

    // The animation is not among the resources; its label stays hidden and
    // the page's background shows instead.
    movie = new QMovie(QStringLiteral(":/res/img_loading.gif"));
    ui->label_gif->setMovie(movie);
    ui->label_gif->hide();
    movie->start();

    ui->label_version->setText(Product::Edition + Product::VersionType + Product::Version);
    ui->progressBar->setTextVisible(false);
}

Loading::~Loading()
{
    // Destroying a QThread that still runs aborts the program; a run that is
    // still going is let finish first.
    workThread->quit();
    workThread->wait();
    delete workThread;
    delete task;
    delete timer;
    delete movie;
    delete ui;
}

void Loading::setNeedUnInstall(bool needUnInstall)
{
    task->needUnInstall = needUnInstall;
}

void Loading::setInstallPath(const QString &path)
{
    installPath = path;
}

// Counted rather than asked of the thread: a retry may start the next run
// before the previous run's finished signal has arrived here.
bool Loading::isRunning() const
{
    return unfinishedRuns > 0;
}

void Loading::startLoad(const QString &path)
{
    if (!QDir().mkpath(Platform::hostPath(path))) {
        WRITE_LOG("installDir.mkdir fail");
        showFailure();
        return;
    }
    WRITE_LOG("installPath = %s", path.toUtf8().constData());

    // After a failure the previous run's thread was only asked to quit; a
    // start() while it is still finishing would do nothing at all.
    workThread->wait();
    task->installPath = path;
    ++unfinishedRuns;
    workThread->start();
    DEBUG_LINE << "work thread started for" << path;

    curValue = 0;
    ui->widget_loading->show();
    timer->start(StepInterval);
}

void Loading::timeOutSlots()
{
    if (curValue > targetValue) {
        if (curValue == LastStep) {
            emit installSuccess();
            timer->stop();
        }
        return;
    }

    ui->label->setText(QStringLiteral("%1%").arg(curValue / 5));
    ui->progressBar->setValue(curValue);
    ++curValue;
    if (curValue == LastStep) {
        emit installSuccess();
        timer->stop();
    }
}

void Loading::setTimerSpeedSlots(int speed)
{
    timer->stop();
    timer->start(speed);
}

void Loading::flushProcessSlots(int value)
{
    targetValue = value;
    DEBUG_LINE << "target" << value;
}

void Loading::flushLabelSlots(const QString &text)
{
    ui->label_msg->setText(text);
}

void Loading::installFinished(bool bRet)
{
    workThread->quit();
    DEBUG_LINE << (bRet ? "true" : "false");
    targetValue = LastStep;
}

void Loading::tavioisRunningSlots()
{
    workThread->quit();
    showFailure();
    emit tavioisRunning();
}

void Loading::showFailure()
{
    ui->widget_loading->hide();
    ui->widget_start->hide();
    ui->widget_failure->show();
}

void Loading::showInstallSuccess()
{
    ui->label_msg->hide();
    ui->progressBar->hide();
    ui->label->hide();
    ui->widget_loading->hide();
    ui->widget_failure->hide();
    ui->widget_start->show();
    ui->pushButton->show();
}

void Loading::on_pushButton_try_clicked()
{
    ui->widget_start->hide();
    ui->widget_failure->hide();
    emit reTry();
}

void Loading::on_pushButton_close_clicked()
{
    emit closeUI();
}

void Loading::on_pushButton_clicked()
{
    DEBUG_LINE << Product::StartMenuFolder;
    DEBUG_LINE << installPath;
    createShortcuts();
    startProduct();
    emit closeUI();
}

// Each failure is logged and passed over: the product is started and the
// installer closed whatever happened here.
void Loading::createShortcuts()
{
    const QString startMenu = Product::StartMenuFolder;
    const QString program = installPath + QLatin1Char('\\') + Product::Program;
    const QString uninstaller = installPath + QLatin1Char('\\') + Product::Uninstaller;

    if (!QDir(Platform::hostPath(startMenu)).exists() && !QDir().mkdir(Platform::hostPath(startMenu)))
        WRITE_LOG("create StartMenuFileDir error!");

    // The Start-menu shortcuts may have been moved or renamed by the user
    // since an earlier installation; those are kept as they are.
    const QString programLink = startMenu + QLatin1Char('\\') + Product::ShortcutName;
    if (!QFile::exists(Platform::hostPath(programLink)) && !Platform::createShortcut(programLink, program)) {
        WRITE_LOG("%s", installPath.toUtf8().constData());
        WRITE_LOG("create StartMenuFile error!");
    }
    const QString uninstallerLink = startMenu + QLatin1Char('\\') + Product::UninstallShortcutName;
    if (!QFile::exists(Platform::hostPath(uninstallerLink)) && !Platform::createShortcut(uninstallerLink, uninstaller))
        WRITE_LOG("create StartMenuFile error!");

    const QString desktopLink = systemEnvironmentValue(QStringLiteral("HOMEDRIVE"))
                                + systemEnvironmentValue(QStringLiteral("HOMEPATH")) + QStringLiteral("\\Desktop\\")
                                + Product::ShortcutName;
    if (!Platform::createShortcut(desktopLink, program))
        WRITE_LOG("Create desktop shortcut error!");
}

void Loading::startProduct()
{
    const QString program = installPath + QLatin1Char('\\') + Product::Program;

    // Never deleted: destroying a QProcess kills its program, and the product
    // has to outlive the installer, which ends right after this.
    auto *process = new QProcess;
    connect(process, &QProcess::errorOccurred, this, &Loading::processError);
    process->setWorkingDirectory(Platform::hostPath(installPath + QStringLiteral("\\bin\\32bit\\")));
    // No pipes to the installer: the product would lose them, and on some
    // systems be killed for writing to them, as soon as the installer ends.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    DEBUG_LINE << program;
    process->start(Platform::hostPath(program), QStringList(), QIODevice::ReadWrite);
}

void Loading::processError(QProcess::ProcessError error)
{
    DEBUG_LINE << "product process error" << int(error);
}

void Loading::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject this dialog, which only hides the page and leaves
    // the main window empty; the main window decides what Escape does.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
