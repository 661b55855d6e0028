#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QtGlobal>

// What the shadow frame painting leaves in the 10-pixel margin of a window.

// Alphas of the ten shadow outlines, from the panel's edge outward.
constexpr int OutlineAlpha[10] = { 150, 100, 79, 63, 50, 38, 27, 17, 8, 0 };

// The alpha a person sees at margin pixel p (0 = the widget's edge, 9 = next
// to the panel). Each outline is a 1-pixel antialiased line centred on a
// pixel edge, so it covers half of the pixel on either side of that edge:
// pixel p gets outline 9 - p and then outline 10 - p painted over it.
inline int expectedMarginAlpha(int p)
{
    double alpha = 0;
    for (int outline : { 9 - p, 10 - p }) {
        if (outline > 9)
            continue;
        const double source = OutlineAlpha[outline] / 255.0 / 2;
        alpha = source + alpha * (1 - source);
    }
    return qRound(alpha * 255);
}

// Why the image is not a white panel inset by 10 pixels inside the ten
// fading black outlines, with see-through corners; empty when it is.
inline QString shadowFrameFault(const QImage &grabbed)
{
    const QImage image = grabbed.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int midX = w / 2;
    const int midY = h / 2;

    // Inside the panel's edge: opaque white.
    for (const QPoint &inside : { QPoint(11, 11), QPoint(midX, midY), QPoint(w - 12, h - 12), QPoint(11, h - 12) }) {
        if (image.pixel(inside) != qRgba(255, 255, 255, 255))
            return QStringLiteral("panel not white at %1, %2").arg(inside.x()).arg(inside.y());
    }
    // The panel's own edge pixel is opaque, darkened by half of the first outline.
    if (qAlpha(image.pixel(10, midY)) != 255 || qRed(image.pixel(10, midY)) >= 200)
        return QStringLiteral("panel edge not darkened");

    // The margin on every side fades from the first outline's alpha to nothing.
    for (int p = 0; p < 10; ++p) {
        const int expected = expectedMarginAlpha(p);
        const QRgb onSide[] = { image.pixel(p, midY), image.pixel(w - 1 - p, midY), image.pixel(midX, p),
                                image.pixel(midX, h - 1 - p) };
        for (QRgb pixel : onSide) {
            if (qAbs(qAlpha(pixel) - expected) > 2)
                return QStringLiteral("margin pixel %1: alpha %2, expected %3").arg(p).arg(qAlpha(pixel)).arg(expected);
            if (qRed(pixel) != 0) // black, never a tinted or white shadow
                return QStringLiteral("margin pixel %1 is not black").arg(p);
        }
    }

    // The corners stay see-through.
    for (const QPoint &corner : { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1) }) {
        if (qAlpha(image.pixel(corner)) != 0)
            return QStringLiteral("corner %1, %2 not transparent").arg(corner.x()).arg(corner.y());
    }
    return QString();
}
