#pragma once

#include "widgets/ShadowDialog.h"

namespace Ui {
class MsgTipInstalled;
}

// Tells the user that the product is already installed in another folder.
// Run with exec(): 1 when the user chose to remove that installation first,
// 0 when the notice was closed any other way.
class MsgTipInstalled : public ShadowDialog
{
    Q_OBJECT

public:
    explicit MsgTipInstalled(QWidget *parent = nullptr);
    ~MsgTipInstalled() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_uninstall_clicked();

private:
    Ui::MsgTipInstalled *ui;
};
