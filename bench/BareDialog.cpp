// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to put a dialog of the installer's size on the screen.

#include <QApplication>
#include <QDialog>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(770, 510);
    dialog.show();
    return app.exec();
}
