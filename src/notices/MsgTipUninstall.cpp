/*
 * Asks a question with two buttons: each slot ends the dialog through done(), whose argument
 * becomes the result that exec() returns.
 */
#include "notices/MsgTipUninstall.h"

#include "ui_MsgTipUninstall.h"
#include "widgets/NoticeWindow.h"

MsgTipUninstall::MsgTipUninstall(QWidget *parent)
    : ShadowDialog(parent)
    , ui(new Ui::MsgTipUninstall)
{
    ui->setupUi(this);
    makeNoticeWindow(this);
}

MsgTipUninstall::~MsgTipUninstall()
{
    delete ui;
}

void MsgTipUninstall::on_pushButton_close_clicked()
{
    done(0);
}

void MsgTipUninstall::on_pushButton_uninstall_clicked()
{
    done(1);
}
