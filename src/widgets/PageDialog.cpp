/*
 * Applies a page's window flags and leaves Escape to its parent.
 */
#include "widgets/PageDialog.h"

#include <QKeyEvent>

PageDialog::PageDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent)
{
    // Set here because QDialog's constructor would turn Qt::Widget into Qt::Dialog.
    setWindowFlags(flags);
}

void PageDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
