/*
 * Repaints the panel and its shadow from the widget's current size, so nothing is stored between
 * paints.
 */
#include "widgets/ShadowDialog.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int ShadowWidth = 10;

} // namespace

ShadowDialog::ShadowDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

void ShadowDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);

    QPainterPath panel;
    panel.setFillRule(Qt::WindingFill);
    panel.addRect(ShadowWidth, ShadowWidth, width() - 2 * ShadowWidth, height() - 2 * ShadowWidth);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(panel, QBrush(Qt::white));

    // Alpha 150 - 50·√i gives 150, 100, 79, … 8, 0: a quick fall-off next to
    // the panel and a long faint tail towards the widget's edge.
    QColor color(0, 0, 0, 50);
    for (int i = 0; i < ShadowWidth; ++i) {
        // Runs from 10 down to 1: the first outline traces the panel's edge, and the last lies one
        // pixel inside the widget's.
        const int inset = ShadowWidth - i;
        QPainterPath outline;
        outline.setFillRule(Qt::WindingFill);
        outline.addRect(inset, inset, width() - 2 * inset, height() - 2 * inset);
        color.setAlpha(int(150 - qSqrt(i) * 50));
        painter.setPen(color);
        // The painter has no brush set, so this strokes the outline only and the panel stays
        // white.
        painter.drawPath(outline);
    }
}
