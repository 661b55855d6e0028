#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

// Saves what the widget shows as <name>.png beside the test program, in the
// build folder, for a person to look at.
inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    const QString file = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().toImage().save(file);
}
