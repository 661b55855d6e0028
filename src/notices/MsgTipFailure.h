#pragma once

#include "install/InstallOutcome.h"
#include "widgets/ShadowDialog.h"

namespace Ui {
class MsgTipFailure;
}

// Tells the user why an installation cannot be done, in the look of the
// other notices: not enough space, no write access, a damaged installer, a
// folder that cannot be made, a registry that takes no entry. Shown with
// showCause(); its one button closes it. (Files in use and a refused path
// have notices of their own.)
class MsgTipFailure : public ShadowDialog
{
    Q_OBJECT

public:
    explicit MsgTipFailure(QWidget *parent = nullptr);
    ~MsgTipFailure() override;

    void showCause(InstallOutcome cause);
    // Says something else that went wrong, such as why a removal failed.
    void setText(const QString &text);

    // What the notice says for the cause: what went wrong and what to do.
    static QString text(InstallOutcome cause);

private slots:
    void on_pushButton_yes_clicked();

private:
    Ui::MsgTipFailure *ui;
};
