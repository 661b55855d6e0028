#pragma once

#include "install/InstallOutcome.h"
#include "widgets/PageDialog.h"

#include <QProcess>
#include <QString>

class OffLineTask;
class QMovie;
class QThread;
class QTimer;

namespace Ui {
class Loading;
}

// The installer's second page: runs an installation on the worker thread and
// shows how far it has got, then either the run button or retry and close.
//
// The worker only names targets on a 500-step scale (100, 400, 450); a timer
// walks the bar towards the latest target one step per tick, so the bar keeps
// moving while one long step runs. The page itself releases the last 50 steps
// when the worker reports success.
class Loading : public PageDialog
{
    Q_OBJECT

public:
    explicit Loading(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint);
    ~Loading() override;

    void setNeedUnInstall(bool needUnInstall);
    // Starts an installation run into path; does nothing while a run is going.
    void startLoad(const QString &path);
    void setInstallPath(const QString &path);
    void showInstallSuccess();

    // True from startLoad() until the worker thread has ended after the run;
    // the main window puts off closing meanwhile.
    bool isRunning() const;

signals:
    void tavioisRunning();
    void installSuccess();
    void closeUI();
    void reTry();
    // The worker thread of a run has ended.
    void runEnded();
    // The run (or the making of its folder) failed for a cause with a notice
    // of its own; the failure pane shows.
    void installFailed(InstallOutcome cause);

public slots:
    void setTimerSpeedSlots(int speed = 1);
    void flushProcessSlots(int value);
    void flushLabelSlots(const QString &text);
    void installFinished(bool bRet);
    void timeOutSlots();
    void on_pushButton_clicked();
    void processError(QProcess::ProcessError error);
    void on_pushButton_try_clicked();
    void on_pushButton_close_clicked();
    void tavioisRunningSlots();
    void installFailedSlots(InstallOutcome cause);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFailure();
    void startProduct();

    Ui::Loading *ui;
    QThread *workThread;
    OffLineTask *task;
    QString installPath;
    QTimer *timer;
    int targetValue = 0;
    int curValue = 0;
    QMovie *movie;
    int unfinishedRuns = 0;
    // From startLoad() until the worker has reported how its run ended.
    bool runGoing = false;
};
