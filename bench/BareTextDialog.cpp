// The second yardstick of the start-up benchmark: the bare dialog with one
// line of the installer's Chinese text in the installer's font, so that it
// pays what any window with such text pays (finding the font, shaping).
// With --frameless it also takes the installer's kind of window: frameless,
// with a translucent background around a white panel it draws itself, which
// the system may create and show at another cost than an ordinary window.
// With --raster its window is drawn by the raster engine only, never made
// ready for OpenGL, as the installer's windows are.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

class PanelDialog : public QDialog
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (testAttribute(Qt::WA_TranslucentBackground))
            QPainter(this).fillRect(rect().adjusted(10, 10, -10, -10), Qt::white);
    }
};

bool hasOption(int argc, char *argv[], const char *option)
{
    return std::find_if(argv + 1, argv + argc, [option](const char *arg) { return !std::strcmp(arg, option); })
           != argv + argc;
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before the application object exists, which is when Qt uses it.
    if (hasOption(argc, argv, "--raster"))
        QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    PanelDialog dialog;
    if (hasOption(argc, argv, "--frameless")) {
        dialog.setWindowFlags(Qt::FramelessWindowHint);
        dialog.setAttribute(Qt::WA_TranslucentBackground);
    }
    dialog.resize(770, 510);
    QLabel label(QStringLiteral("我已阅读并同意《用户许可协议》"), &dialog);
    label.setStyleSheet(QStringLiteral("font: 10pt \"微软雅黑\";"));
    label.move(40, 400);
    dialog.show();
    return app.exec();
}
