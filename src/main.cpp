#include "app/TavioInstall.h"
#include "platform/Platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything reads the Windows environment variables.
    Platform::prepareEnvironment();

    QApplication app(argc, argv);
    TavioInstall window;
    window.show();
    return app.exec();
}
