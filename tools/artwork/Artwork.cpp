/*
 * Draws the installer's pictures with QPainter and returns each as a QImage of fixed pixel size. A
 * public method makes its image with canvas(), paints shapes and text on it in absolute pixel
 * coordinates, and hands it to finished() for a format fit for saving. The banner and the
 * completion background share paintBanner(); the emblem, pill and gradient helpers are shared in
 * the same way, so a change to one shows in several pictures. The only state is the name of the
 * font family for the slogan and captions, so the methods can be called in any order.
 */
#include "Artwork.h"

#include "ProductDefinition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace {

// The red of the installer's buttons and the accent of its progress bar.
const QColor Red(251, 52, 52);
// Accent, Red and Warm are the stops of brandGradient(), in that order; pills run from Accent to
// Red alone.
const QColor Accent(255, 26, 63);
const QColor Warm(255, 112, 67);
const QColor Grey(139, 139, 139);
const QColor White(255, 255, 255);
// If this family is not installed, Qt substitutes another one, and the widths of the logo text and
// the badge text change with it.
const QString LatinFamily = QStringLiteral("DejaVu Sans");

QImage canvas(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it must be filled before anything translucent is
    // blended onto it.
    image.fill(alpha ? Qt::transparent : Qt::white);
    return image;
}

// RGBA images leave the painter premultiplied; PNG wants them straight.
QImage finished(const QImage &image)
{
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
}

void antialias(QPainter &p)
{
    // Render hints belong to one painter, so every new painter on an image has to be set up again.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QColor withAlpha(QColor color, int alpha)
{
    // The colour is a copy, so the shared constants keep their own alpha.
    color.setAlpha(alpha);
    return color;
}

QLinearGradient brandGradient(const QPointF &from, const QPointF &to)
{
    // The two points are in the painter's coordinates, not relative to the shape being filled. A
    // shape therefore shows just the part of the gradient it covers, and beyond the end points the
    // end colours continue.
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0.0, Accent);
    gradient.setColorAt(0.55, Red);
    gradient.setColorAt(1.0, Warm);
    return gradient;
}

QFont font(const QString &family, qreal pixelSize, bool bold)
{
    QFont f(family);
    // Sizes are in pixels rather than points, so the text does not scale with the screen's
    // resolution. QFont takes whole pixels here, hence the rounding.
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A rounded play triangle pointing right, centred on `centre`.
QPainterPath playTriangle(const QPointF &centre, qreal size)
{
    // For size 30, h is 15: the left corners lie 11.25 px left of the centre and 15 px above and
    // below it, and the tip 15 px to the right. The path itself has sharp corners; the rounding
    // comes from the round-join pen that callers set.
    const qreal h = size * 0.5;
    QPainterPath path;
    path.moveTo(centre + QPointF(-h * 0.75, -h));
    path.lineTo(centre + QPointF(h, 0));
    path.lineTo(centre + QPointF(-h * 0.75, h));
    path.closeSubpath();
    return path;
}

// The product's emblem: a disc with a play triangle and two signal arcs at its
// upper right, the broadcast the product is about.
void drawEmblem(QPainter &p, const QRectF &box, const QColor &disc, const QColor &mark)
{
    // Every measure is a fraction of d, so the same drawing serves the 72 px logo and the 34 px
    // icon. The disc sits 0.06 d left of and below the centre to make room for the arcs. With its
    // round caps the outer arc reaches about 0.52 d from the centre, slightly past the box, so
    // callers need a small margin around it.
    const qreal d = qMin(box.width(), box.height());
    const QPointF c = box.center();
    const qreal r = d * 0.36;
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c + QPointF(-d * 0.06, d * 0.06), r, r);

    p.setBrush(mark);
    p.setPen(QPen(mark, d * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(playTriangle(c + QPointF(-d * 0.03, d * 0.06), r * 0.9));

    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 2; ++i) {
        // With d = 72 the disc radius is 25.92 and the arcs get radii 33.12 and 40.32.
        const qreal ar = r + d * (0.1 + 0.1 * i);
        p.setPen(QPen(disc, d * 0.07, Qt::SolidLine, Qt::RoundCap));
        const QPointF o = c + QPointF(-d * 0.06, d * 0.06);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // one starts at 12 degrees and spans 66, ending at 78.
        p.drawArc(QRectF(o.x() - ar, o.y() - ar, 2 * ar, 2 * ar), 12 * 16, 66 * 16);
    }
}

void drawChatBubble(QPainter &p, const QRectF &r)
{
    QPainterPath bubble;
    bubble.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QPainterPath tail;
    // The tail starts 2 px inside the bubble so that the two shapes overlap, and its tip hangs 8
    // px below `r`.
    tail.moveTo(r.left() + r.width() * 0.62, r.bottom() - 2);
    tail.lineTo(r.left() + r.width() * 0.80, r.bottom() + 8);
    tail.lineTo(r.left() + r.width() * 0.82, r.bottom() - 2);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(White, 235));
    // Uniting the shapes lets the translucent white be laid down once; drawn separately, the
    // overlap would come out denser.
    p.drawPath(bubble.united(tail));
    p.setBrush(Red);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(r.center().x() + i * 9, r.center().y()), 2.6, 2.6);
}

void drawHeart(QPainter &p, const QPointF &c, qreal size, const QColor &color)
{
    const qreal s = size / 2;
    QPainterPath heart;
    // Two mirrored curves run from the bottom tip up to the notch and back. For size 22, s is 11,
    // so the tip is 11 px below `c` and the notch about 5 px above it.
    heart.moveTo(c.x(), c.y() + s);
    heart.cubicTo(c.x() - s * 1.6, c.y() - s * 0.1, c.x() - s * 0.7, c.y() - s * 1.3, c.x(), c.y() - s * 0.45);
    heart.cubicTo(c.x() + s * 0.7, c.y() - s * 1.3, c.x() + s * 1.6, c.y() - s * 0.1, c.x(), c.y() + s);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(heart);
}

// The picture above the logo: a live screen with its badge and timeline,
// broadcast arcs on both sides, a chat bubble and a heart floating up.
void drawLiveScene(QPainter &p, const QPointF &c)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // The radii are 104, 124 and 144 with alpha 190, 135 and 80, so the arcs fade outwards.
        // Each ring gets 56 degrees centred on the right and the same on the left.
        const qreal r = 104 + 20 * i;
        p.setPen(QPen(withAlpha(White, 190 - 55 * i), 4.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p.drawArc(ring, -28 * 16, 56 * 16);
        p.drawArc(ring, 152 * 16, 56 * 16);
    }

    const QRectF card(c.x() - 80, c.y() - 50, 160, 100);
    p.setPen(Qt::NoPen);
    // Six faint layers, each a pixel larger than the last, add up to a soft shadow: dense where
    // all overlap, thin at the rim. The card is painted over them afterwards, so only the edge
    // stays visible.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(140, 0, 20, 12));
        p.drawRoundedRect(card.translated(0, 4).adjusted(-i, -i + 2, i, i), 14 + i, 14 + i);
    }
    p.setBrush(White);
    p.drawRoundedRect(card, 14, 14);

    QLinearGradient screen(card.topLeft(), card.bottomRight());
    screen.setColorAt(0, QColor(255, 236, 238));
    screen.setColorAt(1, QColor(255, 246, 240));
    p.setBrush(screen);
    // The 160 x 100 card leaves a 144 x 70 screen; the deeper bottom margin of 22 px holds the
    // timeline, whose line runs along its middle.
    const QRectF inner = card.adjusted(8, 8, -8, -22);
    p.drawRoundedRect(inner, 8, 8);

    p.setBrush(brandGradient(inner.topLeft(), inner.bottomRight()));
    p.setPen(QPen(Red, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // At this size the average of the triangle's corners lies 2.5 px left of its centre point; the
    // 3 px shift makes up for that.
    p.drawPath(playTriangle(inner.center() + QPointF(3, 0), 30));

    const QRectF badge(inner.left() + 6, inner.top() + 6, 38, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawRoundedRect(badge, 7.5, 7.5);
    p.setBrush(White);
    p.drawEllipse(QPointF(badge.left() + 7.5, badge.center().y()), 2.4, 2.4);
    p.setPen(White);
    p.setFont(font(LatinFamily, 9, true));
    // The 12 px on the left keep the text clear of the dot, which ends 9.9 px into the badge.
    p.drawText(badge.adjusted(12, 0, -3, 0), Qt::AlignCenter, QStringLiteral("LIVE"));

    const qreal y = card.bottom() - 11;
    p.setPen(QPen(QColor(232, 232, 232), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(card.left() + 14, y), QPointF(card.right() - 14, y));
    p.setPen(QPen(Red, 4, Qt::SolidLine, Qt::RoundCap));
    // The played part covers 78 of the 132 px of the line, about 59 %. The knob below uses the
    // same 92 px offset, so the two must change together.
    p.drawLine(QPointF(card.left() + 14, y), QPointF(card.left() + 92, y));
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawEllipse(QPointF(card.left() + 92, y), 5, 5);

    drawChatBubble(p, QRectF(c.x() - 150, c.y() - 62, 50, 28));
    drawHeart(p, QPointF(c.x() + 128, c.y() - 44), 22, withAlpha(White, 235));
    drawHeart(p, QPointF(c.x() + 152, c.y() - 70), 12, withAlpha(White, 150));
}

void drawSparkles(QPainter &p, const QRectF &area)
{
    // The fixed seed repeats the same pattern on every run. Adding or removing a draw inside the
    // loop shifts all the sparkles after it.
    QRandomGenerator random(2021);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 46; ++i) {
        const QPointF at(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height()));
        // Keeps the middle of the 760 px wide banner free: x from 120 to 640 and y from 20 to 310.
        // Skipped points still count towards the 46, so fewer sparkles are drawn.
        const bool nearCentre = qAbs(at.x() - 380) < 260 && at.y() > 20 && at.y() < 310;
        if (nearCentre)
            continue;
        p.setBrush(withAlpha(White, 40 + int(random.bounded(90))));
        const qreal r = 1 + random.bounded(2.0);
        p.drawEllipse(at, r, r);
    }
}

QPainterPath wave(qreal baseline, qreal amplitude, qreal phase, qreal width, qreal bottom)
{
    QPainterPath path;
    path.moveTo(0, baseline);
    // A negative amplitude turns the wave over, and the phase moves just the first control point.
    // For wave(322, 12, 4, ...) the control points are at y = 314 and 334 and the curve ends at
    // 317.2; the shape is then closed along `bottom`.
    path.cubicTo(width * 0.25, baseline - amplitude + phase, width * 0.55, baseline + amplitude,
                 width, baseline - amplitude * 0.4);
    path.lineTo(width, bottom);
    path.lineTo(0, bottom);
    path.closeSubpath();
    return path;
}

// A pill of `box`, with a soft red shadow below it unless disabled.
void drawPill(QPainter &p, const QRectF &box, Artwork::State state)
{
    // Pressed has no look of its own here and comes out like Normal.
    const qreal radius = box.height() / 2;
    p.setPen(Qt::NoPen);
    if (state == Artwork::State::Disabled) {
        p.setBrush(QColor(206, 206, 206));
        p.drawRoundedRect(box, radius, radius);
        return;
    }
    const int shadowAlpha = state == Artwork::State::Hover ? 20 : 13;
    for (int i = 0; i < 4; ++i) {
        p.setBrush(withAlpha(Accent, shadowAlpha));
        // The layers grow sideways and downwards but not upwards. The last one is 1.8 px wider on
        // each side and ends 4.3 px below the box, which the caller's image must leave room for.
        const QRectF s = box.translated(0, 2.5).adjusted(-i * 0.6, 0, i * 0.6, i * 0.6);
        p.drawRoundedRect(s, radius + i * 0.6, radius + i * 0.6);
    }
    QLinearGradient fill(box.topLeft(), box.topRight());
    if (state == Artwork::State::Hover) {
        fill.setColorAt(0, QColor(255, 72, 100));
        fill.setColorAt(1, QColor(255, 98, 82));
    } else {
        fill.setColorAt(0, Accent);
        fill.setColorAt(1, Red);
    }
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    // The highlight fades to nothing halfway down, and reusing the pill's own outline keeps it
    // inside the rounded ends.
    QLinearGradient gloss(box.topLeft(), box.bottomLeft());
    gloss.setColorAt(0, withAlpha(White, state == Artwork::State::Hover ? 70 : 45));
    gloss.setColorAt(0.5, withAlpha(White, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(box, radius, radius);
}

} // namespace

Artwork::Artwork(const QString &cjkFamily)
    : m_cjkFamily(cjkFamily)
{
}

// Paints the 760 x 340 area at the top left of `image`, back to front: gradient, pale discs, glow,
// sparkles, scene, waves. The local painter ends on return, so the caller can then read the image
// or paint on it.
void Artwork::paintBanner(QImage *image) const
{
    const qreal w = 760;
    const qreal h = 340;
    QPainter p(image);
    antialias(p);
    p.fillRect(QRectF(0, 0, w, h), brandGradient(QPointF(0, 0), QPointF(w, h)));

    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(White, 16));
    p.drawEllipse(QPointF(30, 10), 200, 200);
    p.setBrush(withAlpha(White, 12));
    p.drawEllipse(QPointF(735, 310), 240, 240);
    p.setBrush(withAlpha(White, 10));
    p.drawEllipse(QPointF(650, -50), 130, 130);
    // The glow reaches zero alpha at its radius of 260 and stays there, so filling the whole
    // banner with it leaves no visible edge.
    QRadialGradient glow(QPointF(380, 160), 260);
    glow.setColorAt(0, withAlpha(White, 34));
    glow.setColorAt(1, withAlpha(White, 0));
    p.setBrush(glow);
    p.drawRect(QRectF(0, 0, w, h));

    drawSparkles(p, QRectF(0, 0, w, h));
    drawLiveScene(p, QPointF(380, 102));

    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(White, 36));
    p.drawPath(wave(322, 12, 4, w, h));
    p.setBrush(withAlpha(White, 60));
    p.drawPath(wave(333, -7, 0, w, h));
}

QImage Artwork::banner() const
{
    QImage image = canvas(760, 340, false);
    paintBanner(&image);
    return finished(image);
}

QImage Artwork::completeBackground() const
{
    QImage image = canvas(760, 500, false);
    // The banner gets an image of its own to clip it at 340 px. Painted straight onto the taller
    // background, the disc centred at y = 310 with radius 240 would spill into the white part
    // below.
    QImage top = canvas(760, 340, false);
    paintBanner(&top);
    // The temporary painter ends with this statement, before the image is returned.
    QPainter(&image).drawImage(0, 0, top);
    return finished(image);
}

QImage Artwork::logo() const
{
    QImage image = canvas(245, 90, true);
    QPainter p(&image);
    antialias(p);
    drawEmblem(p, QRectF(2, 11, 72, 72), White, Red);

    const QString name = Product::BannerWordmark;
    QFont f = font(LatinFamily, 38, true);
    // The emblem takes the left 82 px and 8 px stay free on the right, which leaves 155 px. The
    // loop shrinks the font one pixel at a time until the name fits that width.
    const qreal room = 245 - 82 - 8;
    while (QFontMetricsF(f).horizontalAdvance(name) > room)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    const QRectF text(82, 0, room, 90);
    // The dark copy 2 px lower is the text's shadow and has to be drawn first.
    p.setPen(QColor(150, 0, 20, 70));
    p.drawText(text.translated(0, 2), Qt::AlignLeft | Qt::AlignVCenter, name);
    p.setPen(White);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    return finished(image);
}

QImage Artwork::slogan() const
{
    QImage image = canvas(119, 24, true);
    QPainter p(&image);
    antialias(p);
    QFont f = font(m_cjkFamily, 13, false);
    // Set before measuring, because the extra pixel per character counts towards the width
    // compared with 117, the image's width less a pixel on each side.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QString text = Product::BannerSlogan;
    while (QFontMetricsF(f).horizontalAdvance(text) > 117)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.setPen(withAlpha(White, 240));
    p.drawText(QRectF(0, 0, 119, 24), Qt::AlignCenter, text);
    return finished(image);
}

QImage Artwork::closeButton(State state) const
{
    QImage image = canvas(30, 30, true);
    QPainter p(&image);
    antialias(p);
    p.setPen(Qt::NoPen);
    // States other than Hover and Pressed get no backdrop, just the cross on a transparent image.
    if (state == State::Hover) {
        p.setBrush(withAlpha(White, 60));
        p.drawRect(QRectF(0, 0, 30, 30));
    } else if (state == State::Pressed) {
        p.setBrush(QColor(120, 0, 16, 70));
        p.drawRect(QRectF(0, 0, 30, 30));
    }
    p.setPen(QPen(withAlpha(White, state == State::Pressed ? 210 : 245), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(20, 20));
    p.drawLine(QPointF(20, 10), QPointF(10, 20));
    return finished(image);
}

QImage Artwork::pillButton(const QString &caption, State state) const
{
    QImage image = canvas(155, 49, true);
    QPainter p(&image);
    antialias(p);
    // The margins of 3 px at the sides and 5 px below hold the shadow from drawPill(), which needs
    // 1.8 and 4.3 px.
    const QRectF box(3, 2, 149, 42);
    drawPill(p, box, state);
    QFont f = font(m_cjkFamily, 17, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    p.setPen(White);
    // Letter spacing also follows the last character, which pushes the visible caption 1 px left
    // of centre. Moving the left edge by 2 px moves the centre back by 1 px.
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignCenter, caption);
    return finished(image);
}

QImage Artwork::checkbox(bool ticked) const
{
    QImage image = canvas(20, 20, false);
    QPainter p(&image);
    antialias(p);
    const QRectF box(2.5, 2.5, 15, 15);
    if (!ticked) {
        p.setPen(QPen(QColor(190, 190, 190), 1.2));
        p.setBrush(White);
        p.drawRoundedRect(box, 3, 3);
        return finished(image);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    // With no outline to widen it, the filled box grows by half a pixel on each side, to 2..18.
    // That nearly matches the unticked box, whose 1.2 px stroke reaches from 1.9 to 18.1.
    p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 3.5, 3.5);
    p.setPen(QPen(White, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(5.8, 10.2);
    tick.lineTo(8.8, 13.1);
    tick.lineTo(14.3, 7.2);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return finished(image);
}

QImage Artwork::folderIcon(State state) const
{
    QImage image = canvas(20, 18, true);
    QPainter p(&image);
    antialias(p);
    const QColor color = state == State::Hover ? Red : Grey;
    // The back sheet with its tab is drawn slightly darker; the front panel then covers it from y
    // = 6 down, so only the upper strip of the back shows.
    QPainterPath back;
    back.moveTo(1.5, 15);
    back.lineTo(1.5, 3.2);
    back.quadTo(1.5, 1.8, 2.9, 1.8);
    back.lineTo(7.2, 1.8);
    back.lineTo(9.2, 3.8);
    back.lineTo(17, 3.8);
    back.quadTo(18.5, 3.8, 18.5, 5.2);
    back.lineTo(18.5, 15);
    back.quadTo(18.5, 16.4, 17, 16.4);
    back.lineTo(2.9, 16.4);
    back.quadTo(1.5, 16.4, 1.5, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(color.darker(112));
    p.drawPath(back);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 6, 17, 10.4), 1.4, 1.4);
    p.setBrush(withAlpha(White, 90));
    p.drawRect(QRectF(1.5, 6, 17, 1));
    return finished(image);
}

QImage Artwork::appIcon() const
{
    QImage image = canvas(48, 48, true);
    QPainter p(&image);
    antialias(p);
    p.setPen(Qt::NoPen);
    // The gradient runs between the corners of the tile drawn next, so the full range of colours
    // fits inside it.
    p.setBrush(brandGradient(QPointF(2, 2), QPointF(46, 46)));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 11, 11);
    drawEmblem(p, QRectF(7, 7, 34, 34), White, Red);
    return finished(image);
}
