#include "options/OneStepInstall.h"

#include "globalinclude.h"
#include "install/InstallCheck.h"
#include "log/Log.h"
#include "notices/MsgTipInstalled.h"
#include "options/InstallPathRule.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "removal/DeleteDirectory.h"
#include "removal/SafeRemove.h"
#include "ui_OneStepInstall.h"

#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QSharedMemory>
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

// The folder beside the common files folder: "C:\Program Files (x86)\Common
// Files" gives "C:\Program Files (x86)\CorvaneLite", which a 32-bit process
// on 64-bit Windows sees as the 32-bit program files folder.
QString defaultFolder()
{
    const QString commonFiles = systemEnvironmentValue(QStringLiteral("CommonProgramFiles"));
    return commonFiles.left(commonFiles.lastIndexOf(QLatin1Char('\\')) + 1) + Product::Name;
}

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

OneStepInstall::OneStepInstall(QWidget *parent, Qt::WindowFlags flags)
    : PageDialog(parent, flags)
    , ui(new Ui::OneStepInstall)
{
    ui->setupUi(this);

    defaultInstallPath = defaultFolder();
    msgTipInstalled = new MsgTipInstalled(this);

    ui->checkBox->setChecked(true);
    ui->pushButton->setEnabled(true);
    ui->stackedWidget->setCurrentIndex(0);
    ui->textEdit->verticalScrollBar()->setStyleSheet(LicenceScrollBarStyle);
    ui->textEdit->setReadOnly(true);
    makeLicenceEndReachable();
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
    // The running product holds a segment under its name; one that cannot be
    // created means it runs. Ours is released when this handler returns.
    Platform::releaseStaleSharedMemory(Product::Name);
    QSharedMemory probe(Product::Name);
    if (!probe.create(1, QSharedMemory::ReadWrite)) {
        emit tavioisRunning();
        return;
    }

    const QString oldInstallPath = WindowsPath(getOldInstallPath()).native();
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

    const WindowsPath oldProgram = Product::programIn(WindowsPath(oldInstallPath));
    const bool installedElsewhere = !oldInstallPath.isEmpty()
                                    && !InstallPathRule::sameFolder(oldInstallPath, installPath)
                                    && QFile::exists(oldProgram.local());
    if (installedElsewhere) {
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
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    DEBUG_LINE << "============================";
    // Without it the paths below would name folders at the root of the drive.
    if (appData.isEmpty()) {
        DEBUG_LINE << "APPDATA is not set, nothing to clean";
        return;
    }

    const QString localData = withSlashes(appData + QStringLiteral("\\..\\Local\\CorvaneLite32"));
    const QString browserConfig =
        withSlashes(appData + QStringLiteral("\\Corvane") + QStringLiteral("\\plugin_config\\quenad-browser"));
    DEBUG_LINE << "del cookie -->" << localData;
    DEBUG_LINE << "del cookie -->" << browserConfig;

    // Any user can put a link or junction in these folders; the cleanup never
    // goes through one (it would reach another user's data), only removes one
    // standing where the folder or file itself should be.
    const WindowsPath localAppData(withSlashes(appData + QStringLiteral("\\..\\Local")));
    DEBUG_LINE << cleanWithoutLinks(localAppData, WindowsPath(localData));
    DEBUG_LINE << cleanWithoutLinks(WindowsPath(appData), WindowsPath(browserConfig));

    const WindowsPath guidance(appData + QStringLiteral("\\Corvane\\GuidanceLite"));
    DEBUG_LINE << guidance;
    if (!linkOnTheWay(WindowsPath(appData), guidance))
        QFile::remove(guidance.local());
}

bool OneStepInstall::cleanWithoutLinks(const WindowsPath &base, const WindowsPath &folder)
{
    if (linkOnTheWay(base, folder))
        return false;
    return DeleteDirectory(folder, true);
}

// Says so in the log when there is one.
bool OneStepInstall::linkOnTheWay(const WindowsPath &base, const WindowsPath &path)
{
    const QString link = SafeRemove::linkOnTheWay(base.local(), path.local());
    if (!link.isEmpty())
        WRITE_LOG("not following %s", logPath(link).constData());
    return !link.isEmpty();
}
