#include "app/DisplayScaling.h"

#include <QGuiApplication>

namespace DisplayScaling {

void enable()
{
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Rounded to whole factors, 125 % would draw at 100 % with texts in
    // 120-dpi points, and 150 % at 200 %: every fixed box of the forms
    // would be too small for its text, or twice as large as meant.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

} // namespace DisplayScaling
