#include "notices/MsgTipInstalled.h"

#include "ui_MsgTipInstalled.h"

MsgTipInstalled::MsgTipInstalled(QWidget *parent)
    : ShadowDialog(parent)
    , ui(new Ui::MsgTipInstalled)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_TranslucentBackground);
}

MsgTipInstalled::~MsgTipInstalled()
{
    delete ui;
}

void MsgTipInstalled::on_pushButton_close_clicked()
{
    done(0);
    close();
}

void MsgTipInstalled::on_pushButton_uninstall_clicked()
{
    done(1);
    close();
}
