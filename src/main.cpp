#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char *argv[])
{
    Platform::prepareEnvironment();
    QApplication app(argc, argv);
    QDialog window; // replaced by the main window
    window.show();
    return app.exec();
}
