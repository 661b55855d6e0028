#pragma once

#include <QObject>
#include <QString>

// One installation run. The progress page moves the task onto its worker
// thread and starts the thread; doWork then removes an earlier installation
// when asked, extracts the payload, installs the VC runtime and the fonts and
// registers the product, talking back only through the signals below.
class OffLineTask : public QObject
{
    Q_OBJECT

public:
    explicit OffLineTask(QObject *parent = nullptr);

    // Written by the progress page before it starts the thread, read only
    // during a run.
    QString installPath;
    bool needUnInstall = false;

signals:
    void flushProcess(int value);
    void tavioisRunning();
    void flushLabel(QString text);
    void installReslut(bool bRet);
    void setTimerSpeedSignal(int speed);

public slots:
    void doWork();

private:
    int installTavio();
    void installVc_r();
    void installFonts();
};
