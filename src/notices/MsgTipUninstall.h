#pragma once

#include "widgets/ShadowDialog.h"

namespace Ui {
class MsgTipUninstall;
}

// The uninstaller's question: remove the product or keep it. Run with exec():
// 1 when the user chose to remove it, 0 when the notice was closed any other
// way (its cancel button, Escape).
class MsgTipUninstall : public ShadowDialog
{
    Q_OBJECT

public:
    explicit MsgTipUninstall(QWidget *parent = nullptr);
    ~MsgTipUninstall() override;

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_uninstall_clicked();

private:
    Ui::MsgTipUninstall *ui;
};
