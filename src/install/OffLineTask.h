#pragma once

#include "globalinclude.h"
#include "install/InstallOutcome.h"
#include "platform/OpenFolder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class InstallTransaction;
class PayloadCopies;

// One installation run. The progress page moves the task onto its worker
// thread and starts the thread; doWork then installs the payload all or
// nothing (InstallTransaction: staged beside the folder, then put in place of
// the earlier installation, registered with its shortcuts, and the earlier
// installation in another folder removed when asked), and installs the VC
// runtime and the fonts, talking back only through the signals below.
class OffLineTask : public QObject
{
    Q_OBJECT

public:
    explicit OffLineTask(QObject *parent = nullptr);
    ~OffLineTask() override;

    // Written by the progress page before it starts the thread, read only
    // during a run.
    QString installPath;
    bool needUnInstall = false;
    // How many levels of installPath the page made for this run (see
    // InstallFolder), for the installation's manifest.
    int createdLevels = 0;

signals:
    void flushProcess(int value);
    void tavioisRunning();
    void flushLabel(QString text);
    void installReslut(bool bRet);
    void setTimerSpeedSignal(int speed);
    // The run ended without the product installed, for a cause other than
    // files in use (which is tavioisRunning).
    void installFailed(InstallOutcome cause);

public slots:
    void doWork();

public:
    // The payload to install, a local path; the embedded one unless set.
    void setArchive(const QString &localPath);
    // How long a run waits for the runtime installer to start and to finish
    // (30 s each unless set); one still busy after that is left running.
    void setRuntimeInstallerWaits(int startWait, int finishWait);

    // Installs the payload into the folder and registers it; written: the
    // entries written. What the earlier installation leaves is deleted by
    // the run's transaction afterwards (doWork: beside the runtime and the
    // fonts).
    InstallOutcome installTavio(int *written);
    void installVc_r();
    void installFonts();

private:
    void fail(InstallOutcome cause);
    bool remakeFolder();
    static OpenFolder makeDataFolder(const WindowsPath &dataFolder);
    bool runRuntimeInstaller(const WindowsPath &installer);
    void prepareCopies();
    std::unique_ptr<PayloadCopies> copies(std::unique_ptr<PayloadCopies> &prepared) const;
    static QStringList fontsIn(const QStringList &entries);
    static bool registerFont(const QString &fileName);
    static bool isFontFile(const QString &recorded);

    QString m_archivePath = Product::Payload;
    WindowsPath m_replaced; // the earlier installation in another folder this run replaces
    std::unique_ptr<InstallTransaction> m_transaction;
    // The copies the runtime and font steps run from, taken from the payload
    // while the commit runs; each step takes its own and removes it.
    std::unique_ptr<PayloadCopies> m_runtimeCopy;
    std::unique_ptr<PayloadCopies> m_fontCopies;
    int m_installerStartWait = 30000;  // ms
    int m_installerFinishWait = 30000; // ms
};

// Removes the earlier installation that the registry records, on the calling
// thread. The callback is called once, with true when the removal succeeded,
// before this returns.
void runUnInstall(std::function<void(bool)> callback);

// Records the installation in folder path (either separator) as the product's
// uninstall entry and as the handler of the product's URL protocol. False,
// with a log line, when a value cannot be written.
bool addRedegit(QString path);
