#pragma once

#include <QDialog>

// A page of the main window's page stack, built from a designer form.
//
// Its window flags are set here, before the subclass sets up its form:
// changing the flags of a styled page later re-polishes every widget on it,
// images and fonts included. A page built straight into a page stack takes
// Qt::Widget; on its own it is a frameless window until a stack adopts it.
//
// Escape is passed up to the main window, which decides what it does: a page
// rejecting itself would only hide and leave the window empty.
class PageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PageDialog(QWidget *parent, Qt::WindowFlags flags);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
