#include "options/OneStepInstall.h"

#include "globalinclude.h"
#include "install/EarlierInstallation.h"
#include "install/InstallCheck.h"
#include "install/RunningProbe.h"
#include "install/StartupCleanup.h"
#include "log/Log.h"
#include "notices/MsgTipInstalled.h"
#include "options/InstallPathRule.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "ui_OneStepInstall.h"

#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QTextFrame>

namespace {

const QString InstallButtonNormal = QStringLiteral("QPushButton{border-image: url(:/res/btn_install_normal.png);}");
const QString InstallButtonAbnormal = QStringLiteral("QPushButton{border-image: url(:/res/btn_install_abnormal.png);}");

const QString LicenceScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical{width:8px;background:transparent;padding-top:9px;padding-bottom:9px;}"
    "QScrollBar::handle:vertical{width:8px;background:rgba(0,0,0,25%);border-radius:4px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{width:8px;background:rgba(0,0,0,50%);border-radius:4px;min-height:20px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;width:0px;}"
    "QScrollBar::add-line:vertical:hover,QScrollBar::sub-line:vertical:hover{height:0px;width:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,10%);border-radius:4px;}");

} // namespace

OneStepInstall::OneStepInstall(QWidget *parent, Qt::WindowFlags flags)
    : PageDialog(parent, flags)
    , ui(new Ui::OneStepInstall)
{
    ui->setupUi(this);

    defaultInstallPath = defaultInstallFolder();
    msgTipInstalled = new MsgTipInstalled(this);

    ui->checkBox->setChecked(true);
    ui->pushButton->setEnabled(true);
    ui->stackedWidget->setCurrentIndex(0);
    ui->textEdit->verticalScrollBar()->setStyleSheet(LicenceScrollBarStyle);
    ui->textEdit->setReadOnly(true);
    ui->label_version->setText(Product::Edition + Product::VersionType + Product::Version);

    initInstallPath();
    delWebCookie();

    // Enter right after the start installs, as the page invites; the close
    // buttons take no focus, their frame would not show on the images.
    ui->pushButton->setFocus();
}

OneStepInstall::~OneStepInstall()
{
    delete msgTipInstalled;
    delete ui;
}

// The licence is read when it is first opened rather than with the page:
// taking in its rich text is a good part of building the page, and most
// people install without opening it.
void OneStepInstall::loadLicence()
{
    if (!ui->textEdit->document()->isEmpty())
        return;
    QFile licence(QStringLiteral(":/res/licence.html"));
    licence.open(QIODevice::ReadOnly);
    ui->textEdit->setHtml(QString::fromUtf8(licence.readAll()));
    makeLicenceEndReachable();
}

// The licence's text edit reaches below the bottom of the page, which cuts it
// off; without room under the text its last lines could never be scrolled
// into the part that is seen.
void OneStepInstall::makeLicenceEndReachable()
{
    const int hiddenHeight = ui->textEdit->geometry().bottom() + 1 - ui->stackedWidget->height();
    QTextFrame *root = ui->textEdit->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setBottomMargin(format.bottomMargin() + qMax(0, hiddenHeight));
    root->setFrameFormat(format);
}

void OneStepInstall::initInstallPath()
{
    const QString oldInstallPath = getOldInstallPath();
    ui->lineEdit_path->setText(oldInstallPath.isEmpty() ? defaultInstallPath : oldInstallPath);
}

QString OneStepInstall::getOldInstallPath() const
{
    return ::getOldInstallPath();
}

// The dialog browses this machine's folders; the path field and everything
// after it take the Windows form.
QString OneStepInstall::chooseFolder()
{
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("OpenDirectory"), WindowsPath(defaultInstallPath).local(),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    return WindowsPath::fromLocal(chosen).text();
}

void OneStepInstall::on_pushButton_clicked()
{
    // Held until this handler returns, the notice's wait included.
    const RunningProbe probe;
    if (probe.productRuns()) {
        emit tavioisRunning();
        return;
    }

    const QString installPath = ui->lineEdit_path->text();

    if (!InstallPathRule::forPayload().accepts(installPath)) {
        emit corvaneInstallError();
        return;
    }

    // Before the earlier installation is offered for removal: a run that
    // cannot succeed must not cost the user that installation.
    QString detail;
    const InstallOutcome ready = InstallCheck::check(WindowsPath(installPath), Product::Payload, &detail);
    if (ready != InstallOutcome::Installed) {
        WRITE_LOG("check failed: %s", detail.toUtf8().constData());
        emit installCheckFailed(ready);
        return;
    }

    // What the uninstall entry and the folder's manifest say, not whether
    // one file happens to be there.
    if (!EarlierInstallation::elsewhereThan(installPath).isEmpty()) {
        if (msgTipInstalled->exec() == 1)
            emit startInstall(installPath, 1);
        return;
    }

    emit startInstall(installPath, 0);
}

void OneStepInstall::on_pushButton_file_clicked()
{
    const QString chosen = chooseFolder();
    if (chosen.isEmpty()) {
        ui->lineEdit_path->setText(defaultInstallPath);
        return;
    }

    QString path = chosen;
    if (!path.contains(Product::Name))
        path += path.endsWith(QLatin1Char('/')) ? Product::Name : QLatin1Char('/') + Product::Name;
    // A folder the install button would refuse does not go into the field.
    if (!InstallPathRule::forPayload().accepts(path)) {
        emit corvaneInstallError();
        return;
    }
    ui->lineEdit_path->setText(path);
}

void OneStepInstall::on_checkBox_clicked(bool checked)
{
    ui->pushButton->setEnabled(checked);
    ui->pushButton->setStyleSheet(checked ? InstallButtonNormal : InstallButtonAbnormal);
}

void OneStepInstall::on_toolButton_license_clicked()
{
    loadLicence();
    ui->stackedWidget->setCurrentIndex(1);
}

void OneStepInstall::on_pushButton_close_clicked()
{
    emit closeUI();
}

void OneStepInstall::on_pushButton_close2_clicked()
{
    emit closeUI();
}

// Web data the product's embedded browser left behind would otherwise be
// picked up by the newly installed version.
void OneStepInstall::delWebCookie()
{
    StartupCleanup::delWebCookie();
}
