#include "app/DisplayScaling.h"
#include "app/TavioInstall.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QThread>

#include <memory>

int main(int argc, char *argv[])
{
    // Before anything reads the Windows environment variables.
    Platform::prepareEnvironment();
    DisplayScaling::enable();

    QApplication app(argc, argv);

    // Reading the system's font list is a good part of the start and needs
    // nothing of the window; it runs beside the building of the window,
    // which waits for it only when it first measures a text.
    const std::unique_ptr<QThread> fontList(QThread::create([] { QFontDatabase(); }));
    fontList->start();

    TavioInstall window;
    window.show();
    const int result = app.exec();
    fontList->wait();
    return result;
}
