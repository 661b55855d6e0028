// The second yardstick of the start-up benchmark: the bare dialog with one
// line of the installer's Chinese text in the installer's font, so that it
// pays what any window with such text pays (finding the font, shaping).

#include <QApplication>
#include <QDialog>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(770, 510);
    QLabel label(QStringLiteral("我已阅读并同意《用户许可协议》"), &dialog);
    label.setStyleSheet(QStringLiteral("font: 10pt \"微软雅黑\";"));
    label.move(40, 400);
    dialog.show();
    return app.exec();
}
