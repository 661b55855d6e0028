#pragma once

#include "widgets/ShadowDialog.h"

namespace Ui {
class MsgTipError;
}

// Tells the user that the install folder in the path field is refused.
// Shown with show(); its one button closes it.
class MsgTipError : public ShadowDialog
{
    Q_OBJECT

public:
    explicit MsgTipError(QWidget *parent = nullptr);
    ~MsgTipError() override;

private slots:
    void on_pushButton_yes_clicked();

private:
    Ui::MsgTipError *ui;
};
