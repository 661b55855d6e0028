#pragma once

#include "install/InstallOutcome.h"
#include "widgets/PageDialog.h"

#include <QString>

class MsgTipInstalled;
class WindowsPath;

namespace Ui {
class OneStepInstall;
}

// The installer's first page: the product banner or the licence text, the
// agreement box, the install folder with its picker, and the install button.
//
// Pressing install checks that the product is not running, that the folder
// is acceptable and whether an earlier installation elsewhere has to go
// first, then emits exactly one of startInstall, tavioisRunning or
// corvaneInstallError (or nothing when the user keeps the earlier
// installation). The folder picker's answer is held to the same rule
// (InstallPathRule): a refused folder stays out of the field and
// corvaneInstallError is emitted instead. Building the page also clears
// some per-user web data of the product, every time the installer starts.
class OneStepInstall : public PageDialog
{
    Q_OBJECT

public:
    explicit OneStepInstall(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint);
    ~OneStepInstall() override;

    // Puts the earlier installation's folder, or else the default folder,
    // into the path field; the rest of the page keeps its state.
    void initInstallPath();

    QString getOldInstallPath() const;

signals:
    void startInstall(QString installPath, int needUnInstall);
    void closeUI();
    void tavioisRunning();
    void corvaneInstallError();
    // The folder passed the path rule, but an installation there cannot
    // succeed (no room, no write access, ...); nothing was touched.
    void installCheckFailed(InstallOutcome cause);

protected:
    // Asks the user for a folder, in "/" form; empty when the user cancels.
    virtual QString chooseFolder();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_file_clicked();
    void on_checkBox_clicked(bool checked);
    void on_toolButton_license_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_close2_clicked();

private:
    void loadLicence();
    void makeLicenceEndReachable();
    void delWebCookie();

    Ui::OneStepInstall *ui;
    QString defaultInstallPath;
    MsgTipInstalled *msgTipInstalled;
};
