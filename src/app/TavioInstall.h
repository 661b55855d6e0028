#pragma once

#include "install/InstallOutcome.h"
#include "widgets/ShadowDialog.h"

#include <QPoint>
#include <QString>

class Loading;
class MsgTipError;
class MsgTipFailure;
class MsgTipRunning;
class OneStepInstall;

namespace Ui {
class TavioInstall;
}

// The installer's one window: a frameless panel with a soft shadow that stacks
// the options page and the progress page, switches between them as the pages
// ask, shows the in-use and wrong-path notices, and is dragged by any part the
// pages leave to it.
class TavioInstall : public ShadowDialog
{
    Q_OBJECT

public:
    explicit TavioInstall(QWidget *parent = nullptr);
    ~TavioInstall() override;

public slots:
    void showLoadingSlots(QString installPath, int needUnInstall);
    void installSuccessSlots();
    void reTrySlots();
    void closeUISlots();
    void tavioisRunningSlots();
    void corvaneInstallErrorSlots();
    // A run that cannot be done, or that failed, for a cause other than
    // files in use or a refused path: the failure notice names it.
    void installFailedSlots(InstallOutcome cause);

public:
    // Closing (the close button, Escape, the system's close) is put off while
    // an installation run is going, and carried out as soon as it has ended.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void closeWhenRunEnded();

    bool dragging;
    Ui::TavioInstall *ui;
    OneStepInstall *oneStepInstall;
    Loading *loading;
    QPoint dragOffset;
    MsgTipRunning *msgTipRunning;
    MsgTipError *msgTipError;
    MsgTipFailure *msgTipFailure;
    bool closeRequested = false;
};
