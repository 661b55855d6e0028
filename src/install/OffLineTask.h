#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QProcess;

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

    void runRuntimeInstaller(const QString &installer);
    static void registerFont(const QString &fontPath);

    // The tests swap in archives of their own and shorten the waits for the
    // runtime installer; the installer itself never changes them.
    friend class TestOffLineTask;
    QString m_archivePath = QStringLiteral(":/ReleaseBin/Tavio.zip");
    int m_installerStartWait = 30000;  // ms
    int m_installerFinishWait = 30000; // ms
};

// Removes the earlier installation that the registry records, on the calling
// thread. The callback is called once, with true when the removal succeeded,
// before this returns.
void runUnInstall(std::function<void(bool)> callback);

// Records the installation in folder path (either separator) as the product's
// uninstall entry and as the handler of the CorvaneLite URL protocol.
void addRedegit(QString path);
