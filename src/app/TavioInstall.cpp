#include "app/TavioInstall.h"

#include "install/Loading.h"
#include "notices/MsgTipError.h"
#include "notices/MsgTipFailure.h"
#include "notices/MsgTipRunning.h"
#include "options/OneStepInstall.h"
#include "ui_TavioInstall.h"

#include <QMouseEvent>

TavioInstall::TavioInstall(QWidget *parent)
    : ShadowDialog(parent)
    , dragging(false)
    , ui(new Ui::TavioInstall)
    , dragOffset(0, 0)
{
    // The window draws its own panel and shadow; the system adds no frame.
    // Set before the form's style sheets, whose widgets a change of flags
    // would re-polish.
    setWindowFlags(Qt::FramelessWindowHint);
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);

    // Built inside the page stack: adopting a finished page would re-polish
    // all its styled widgets once more.
    oneStepInstall = new OneStepInstall(ui->stackedWidget, Qt::Widget);
    loading = new Loading(ui->stackedWidget, Qt::Widget);
    msgTipRunning = new MsgTipRunning(this);
    msgTipError = new MsgTipError(this);
    msgTipFailure = new MsgTipFailure(this);

    ui->stackedWidget->addWidget(oneStepInstall);
    ui->stackedWidget->addWidget(loading);
    ui->stackedWidget->setCurrentWidget(oneStepInstall);

    connect(oneStepInstall, &OneStepInstall::startInstall, this, &TavioInstall::showLoadingSlots);
    connect(oneStepInstall, &OneStepInstall::tavioisRunning, this, &TavioInstall::tavioisRunningSlots);
    connect(oneStepInstall, &OneStepInstall::corvaneInstallError, this, &TavioInstall::corvaneInstallErrorSlots);
    connect(loading, &Loading::installSuccess, this, &TavioInstall::installSuccessSlots);
    connect(loading, &Loading::tavioisRunning, this, &TavioInstall::tavioisRunningSlots);
    connect(loading, &Loading::reTry, this, &TavioInstall::reTrySlots);
    connect(oneStepInstall, &OneStepInstall::closeUI, this, &TavioInstall::closeUISlots);
    connect(loading, &Loading::closeUI, this, &TavioInstall::closeUISlots);
    connect(loading, &Loading::runEnded, this, &TavioInstall::closeWhenRunEnded);
    connect(oneStepInstall, &OneStepInstall::installCheckFailed, this, &TavioInstall::installFailedSlots);
    connect(loading, &Loading::installFailed, this, &TavioInstall::installFailedSlots);
}

TavioInstall::~TavioInstall()
{
    delete oneStepInstall;
    delete loading;
    delete ui;
}

void TavioInstall::showLoadingSlots(QString installPath, int needUnInstall)
{
    loading->setNeedUnInstall(needUnInstall != 0);
    ui->stackedWidget->setCurrentWidget(loading);
    loading->startLoad(installPath);
    loading->setInstallPath(installPath);
}

void TavioInstall::installSuccessSlots()
{
    loading->showInstallSuccess();
}

void TavioInstall::reTrySlots()
{
    oneStepInstall->initInstallPath();
    ui->stackedWidget->setCurrentWidget(oneStepInstall);
}

void TavioInstall::closeUISlots()
{
    close();
}

void TavioInstall::tavioisRunningSlots()
{
    msgTipRunning->show();
}

void TavioInstall::corvaneInstallErrorSlots()
{
    msgTipError->show();
}

void TavioInstall::installFailedSlots(InstallOutcome cause)
{
    msgTipFailure->showCause(cause);
}

// Closing ends the event loop and destroys the pages; a worker thread that is
// half-way through writing the product's files must not be cut off.
void TavioInstall::reject()
{
    if (loading->isRunning()) {
        closeRequested = true;
        return;
    }
    ShadowDialog::reject();
}

void TavioInstall::closeWhenRunEnded()
{
    if (closeRequested && !loading->isRunning()) {
        closeRequested = false;
        close();
    }
}

void TavioInstall::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton) {
        dragging = true;
        dragOffset = event->globalPos() - pos();
    }
}

void TavioInstall::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && dragging)
        move(event->globalPos() - dragOffset);
}

void TavioInstall::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    dragging = false;
}
