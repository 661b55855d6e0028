#include "notices/MsgTipInstalled.h"

#include "ui_MsgTipInstalled.h"

#include <QPainter>
#include <QStyleOption>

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

// A translucent window gets no background from the system, so the green of
// the form's style sheet would never show: the white group box, 1 pixel
// inside, would merge with the white page behind the notice. The green is
// painted over the shadow, leaving a 1-pixel edge around the box.
void MsgTipInstalled::paintEvent(QPaintEvent *event)
{
    ShadowDialog::paintEvent(event);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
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
