#pragma once

#include "widgets/ShadowDialog.h"

namespace Ui {
class MsgTipRunning;
}

// Tells the user that the product, or a component of it such as its virtual
// camera, is in use, so that nothing can be installed now.
// Shown with show(); its one button closes it.
class MsgTipRunning : public ShadowDialog
{
    Q_OBJECT

public:
    explicit MsgTipRunning(QWidget *parent = nullptr);
    ~MsgTipRunning() override;

private slots:
    void on_pushButton_yes_clicked();

private:
    Ui::MsgTipRunning *ui;
};
