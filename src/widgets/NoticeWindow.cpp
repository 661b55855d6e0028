#include "widgets/NoticeWindow.h"

#include <QDialog>
#include <QIcon>

void makeNoticeWindow(QDialog *notice)
{
    notice->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    notice->setWindowModality(Qt::WindowModal);
    notice->setWindowTitle(QStringLiteral("Tavio提示"));
    // Neither title nor icon is drawn on a frameless window; they only show
    // where the system lists the window.
    notice->setWindowIcon(QIcon(QStringLiteral(":/res/image/icon_tavio_48.ico")));
    notice->setAttribute(Qt::WA_TranslucentBackground);
}
