/*
 * Turns an install outcome into a notice: showCause() looks up the wording with text(), puts it
 * into the form's label and shows the dialog. setText() takes any other wording and leaves the
 * showing to its caller.
 */
#include "notices/MsgTipFailure.h"

#include "ui_MsgTipFailure.h"
#include "widgets/NoticeWindow.h"

MsgTipFailure::MsgTipFailure(QWidget *parent)
    : ShadowDialog(parent)
    , ui(new Ui::MsgTipFailure)
{
    ui->setupUi(this);
    makeNoticeWindow(this);
}

MsgTipFailure::~MsgTipFailure()
{
    delete ui;
}

void MsgTipFailure::showCause(InstallOutcome cause)
{
    // Set before show(), so a notice used again does not appear with the earlier text.
    setText(text(cause));
    show();
}

void MsgTipFailure::setText(const QString &text)
{
    ui->label->setText(text);
}

QString MsgTipFailure::text(InstallOutcome cause)
{
    // What went wrong, then what to do, each on a line of its own.
    switch (cause) {
    case InstallOutcome::NoSpace:
        return QStringLiteral("安装目录所在磁盘空间不足，\n请清理磁盘或更换安装目录后重试！");
    case InstallOutcome::NoAccess:
        return QStringLiteral("无权写入安装目录，或磁盘为只读，\n请更换安装目录后重试！");
    case InstallOutcome::DamagedPayload:
        return QStringLiteral("安装程序已损坏，\n请重新下载安装程序后重试！");
    case InstallOutcome::FolderNotCreatable:
        return QStringLiteral("无法创建安装目录，\n请更换安装目录后重试！");
    case InstallOutcome::RegistrationFailed:
        return QStringLiteral("无法写入系统注册信息，\n请以管理员身份运行安装程序后重试！");
    // Outcomes without a case above end here, so a new one gets this general advice until it has
    // its own.
    default:
        return QStringLiteral("安装未能完成，\n请重试！");
    }
}

void MsgTipFailure::on_pushButton_yes_clicked()
{
    close();
}
