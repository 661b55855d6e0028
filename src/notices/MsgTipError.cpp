/*
 * A notice built from its form; setupUi() connects the button to its slot by name, so rename both
 * together.
 */
#include "notices/MsgTipError.h"

#include "widgets/NoticeWindow.h"
#include "ui_MsgTipError.h"

MsgTipError::MsgTipError(QWidget *parent)
    : ShadowDialog(parent)
    , ui(new Ui::MsgTipError)
{
    ui->setupUi(this);
    makeNoticeWindow(this);
}

MsgTipError::~MsgTipError()
{
    delete ui;
}

void MsgTipError::on_pushButton_yes_clicked()
{
    close();
}
