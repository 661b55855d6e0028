/*
 * A notice whose content comes from its form; its button only closes it and reports no choice
 * back.
 */
#include "notices/MsgTipRunning.h"

#include "widgets/NoticeWindow.h"
#include "ui_MsgTipRunning.h"

MsgTipRunning::MsgTipRunning(QWidget *parent)
    : ShadowDialog(parent)
    , ui(new Ui::MsgTipRunning)
{
    ui->setupUi(this);
    makeNoticeWindow(this);
}

MsgTipRunning::~MsgTipRunning()
{
    delete ui;
}

void MsgTipRunning::on_pushButton_yes_clicked()
{
    close();
}
