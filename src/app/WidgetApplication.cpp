#include "app/WidgetApplication.h"

#include <QGuiApplication>

namespace WidgetApplication {

void prepare()
{
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Rounded to whole factors, 125 % would draw at 100 % with texts in
    // 120-dpi points, and 150 % at 200 %: every fixed box of the forms
    // would be too small for its text, or twice as large as meant.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // By default Qt makes every top-level window ready for OpenGL content,
    // which where a system offers OpenGL loads its whole driver stack before
    // the first window appears (on a desktop with Mesa, most of the start).
    // Nothing here draws with OpenGL, and the Qt the Windows program is
    // built with has none.
    QGuiApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

} // namespace WidgetApplication
