#include "install/Loading.h"

#include "globalinclude.h"
#include "install/InstallFolder.h"
#include "install/OffLineTask.h"
#include "log/Log.h"
#include "platform/Platform.h"
#include "ui_Loading.h"

#include <QMovie>
#include <QThread>
#include <QTimer>

namespace {

constexpr int LastStep = 500;
constexpr int StepInterval = 40; // ms

} // namespace

Loading::Loading(QWidget *parent, Qt::WindowFlags flags)
    : PageDialog(parent, flags)
    , ui(new Ui::Loading)
{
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
    connect(task, &OffLineTask::installFailed, this, &Loading::installFailedSlots);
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

// The background is the largest picture of the installer. The window shows
// the options page first, and polishing it polishes this hidden page too, so
// the picture is only named once the page shows: the start does not wait for
// it to be decoded.
void Loading::showEvent(QShowEvent *event)
{
    if (styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("QDialog { border-image: url(:/res/bg_install_complete.png); }"));
    PageDialog::showEvent(event);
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
    // The busy thread would be waited for below, and it ends only after its
    // run has been reported: the window would hang for good.
    if (runGoing) {
        DEBUG_LINE << "a run is going; not starting another for" << path;
        return;
    }
    int createdLevels = 0;
    QString reason;
    if (!InstallFolder::create(WindowsPath(path), &createdLevels, &reason)) {
        WRITE_LOG("installDir.mkdir fail");
        WRITE_LOG("%s", reason.toUtf8().constData());
        showFailure();
        emit installFailed(InstallOutcome::FolderNotCreatable);
        return;
    }
    WRITE_LOG("installPath = %s", path.toUtf8().constData());

    // After a failure the previous run's thread was only asked to quit; a
    // start() while it is still finishing would do nothing at all.
    workThread->wait();
    task->installPath = path;
    task->createdLevels = createdLevels;
    ++unfinishedRuns;
    runGoing = true;
    workThread->start();
    DEBUG_LINE << "work thread started for" << path; // read by the start-up benchmark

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
    runGoing = false;
    workThread->quit();
    DEBUG_LINE << (bRet ? "true" : "false"); // read by the start-up benchmark
    targetValue = LastStep;
}

void Loading::tavioisRunningSlots()
{
    runGoing = false;
    workThread->quit();
    showFailure();
    emit tavioisRunning();
}

void Loading::installFailedSlots(InstallOutcome cause)
{
    runGoing = false;
    workThread->quit();
    showFailure();
    emit installFailed(cause);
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
    // The installation wrote its shortcuts when it completed.
    DEBUG_LINE << installPath;
    startProduct();
    emit closeUI();
}

void Loading::startProduct()
{
    const WindowsPath folder(installPath);
    const WindowsPath program = Product::programIn(folder);

    // Never deleted: destroying a QProcess kills its program, and the product
    // has to outlive the installer, which ends right after this.
    auto *process = new QProcess;
    connect(process, &QProcess::errorOccurred, this, &Loading::processError);
    Platform::setUpProgram(*process, program, {}, Product::programFolderIn(folder));
    DEBUG_LINE << program; // shown by scripts/walkthrough
    // The installer's elevation would pass on to the product, which would
    // then run unlike when the user starts it, and write what it writes as
    // an administrator.
    switch (Platform::startAsShellChild(*process)) {
    case Platform::ProgramStart::FromShell:
        DEBUG_LINE << "started from the desktop shell's process, with the user's own rights";
        break;
    case Platform::ProgramStart::Directly:
        DEBUG_LINE << "started directly, with the installer's rights, which are the user's own: no desktop shell's process to start it from";
        break;
    case Platform::ProgramStart::NotStarted:
        WRITE_LOG("%s not started: no desktop shell's process to start it from with the user's own rights",
                  program.text().toUtf8().constData());
        delete process;
        break;
    }
}

void Loading::processError(QProcess::ProcessError error)
{
    DEBUG_LINE << "product process error" << int(error); // shown by scripts/walkthrough
}
