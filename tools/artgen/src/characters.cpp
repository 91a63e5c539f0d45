/*
 * Draws each game character as vector art with a QPainter, in coordinates spanning roughly 0 to 32
 * on both axes. Every draw function paints back to front, so later shapes cover earlier ones:
 * feet, tails, ears and horns come before the body that overlaps them. Small helpers build ellipse
 * paths, merged outlines, filled-and-stroked shapes, eyes and blush marks, and most share one ink
 * colour. Outlines are often a wide dark stroke covered by a narrower fill-coloured one.
 * drawBrokenWeight reuses drawWeight twice under clipping and transforms to draw the two halves.
 */
#include "characters.h"

#include "canvas.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace artgen {

namespace {

const QColor kInk(18, 20, 32);

QPainterPath ellipsePath(QPointF c, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(c, rx, ry);
    return path;
}

// Union of the given closed paths, as a single outline.
QPainterPath united(std::initializer_list<QPainterPath> parts)
{
    QPainterPath out;
    // Winding fill makes overlapping parts count as inside. simplified then removes the inner
    // seams, so one stroke traces only the outer edge.
    out.setFillRule(Qt::WindingFill);
    for (const QPainterPath &part : parts)
        out = out.united(part);
    return out.simplified();
}

void fillStroked(QPainter &p, const QPainterPath &path, const QBrush &fill, QColor ink, qreal width)
{
    // The pen is centred on the path, so half its width lies outside the fill and the shape grows
    // by width / 2.
    p.setPen(roundPen(ink, width));
    p.setBrush(fill);
    p.drawPath(path);
}

void blob(QPainter &p, QPointF c, qreal rx, qreal ry, QColor color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, rx, ry);
}

// A shiny round eye: a dark oval with one or two highlight dots.
void eye(QPainter &p, QPointF c, qreal rx, qreal ry)
{
    // Both highlights are placed relative to the oval's radii. Each uses rx for both of its radii,
    // so the highlights are circles even on a tall eye.
    blob(p, c, rx, ry, QColor(14, 14, 22));
    blob(p, c + QPointF(rx * 0.35, -ry * 0.40), rx * 0.42, rx * 0.42, Qt::white);
    blob(p, c + QPointF(-rx * 0.35, ry * 0.45), rx * 0.20, rx * 0.20, QColor(255, 255, 255, 200));
}

void blush(QPainter &p, QPointF c, qreal rx, qreal ry)
{
    blob(p, c, rx, ry, QColor(255, 120, 150, 150));
}

QPainterPath weightBody()
{
    // A trapezoid with softened corners.
    QPainterPath body;
    // The top edge runs from x 9 to 23 at y 12 and the base from about 2 to 30 at y 30. Each
    // quadTo rounds one corner. drawBrokenWeight also uses this shape as a clip.
    body.moveTo(9.0, 12.0);
    body.lineTo(23.0, 12.0);
    body.quadTo(25.0, 12.0, 25.6, 13.8);
    body.lineTo(30.0, 27.8);
    body.quadTo(30.6, 30.0, 28.4, 30.0);
    body.lineTo(3.6, 30.0);
    body.quadTo(1.4, 30.0, 2.0, 27.8);
    body.lineTo(6.4, 13.8);
    body.quadTo(7.0, 12.0, 9.0, 12.0);
    body.closeSubpath();
    return body;
}

QPainterPath weightHandle()
{
    QPainterPath handle;
    // An open arch from (11, 13) to (21, 13) whose control points rise to y 2.6. It is only ever
    // stroked, never filled, and its ends dip below the body's top edge at y 12.
    handle.moveTo(11.0, 13.0);
    handle.cubicTo(10.6, 2.6, 21.4, 2.6, 21.0, 13.0);
    return handle;
}

} // namespace

QColor characterInk()
{
    return kInk;
}

void drawPenguin(QPainter &p)
{
    const QColor orange(255, 152, 28);
    const QColor navy(34, 52, 96);

    // Feet
    fillStroked(p, ellipsePath({11.6, 28.6}, 4.0, 2.4), orange, kInk, 1.1);
    fillStroked(p, ellipsePath({20.4, 28.6}, 4.0, 2.4), orange, kInk, 1.1);

    // Flippers
    for (int side : {-1, 1}) {
        p.save();
        // The flippers sit at x 5.8 and 26.2 and rotate by −22° and +22°, mirroring each other.
        // save and restore keep each transform local to one flipper.
        p.translate(16.0 + side * 10.2, 19.5);
        p.rotate(side * -22.0);
        fillStroked(p, ellipsePath({0, 0}, 2.6, 6.2), navy.darker(115), kInk, 1.1);
        p.restore();
    }

    // Body
    QLinearGradient bodyGrad(10, 4, 22, 30);
    bodyGrad.setColorAt(0.0, QColor(64, 88, 146));
    bodyGrad.setColorAt(0.5, navy);
    bodyGrad.setColorAt(1.0, QColor(20, 30, 62));
    fillStroked(p, ellipsePath({16, 16.6}, 11.0, 13.2), bodyGrad, kInk, 1.1);

    // White face mask and belly
    const QPainterPath white = united({
        ellipsePath({16, 21.6}, 7.6, 7.6),
        ellipsePath({12.6, 12.6}, 4.7, 4.6),
        ellipsePath({19.4, 12.6}, 4.7, 4.6),
    });
    QLinearGradient bellyGrad(0, 8, 0, 29);
    bellyGrad.setColorAt(0.0, Qt::white);
    bellyGrad.setColorAt(1.0, QColor(222, 230, 244));
    // The face and belly are one merged path, so a single thin, half-transparent ink stroke
    // outlines them with no lines where the circles overlap.
    fillStroked(p, white, bellyGrad, QColor(18, 20, 32, 150), 0.7);

    // Head shine
    p.save();
    p.translate(11.0, 6.6);
    p.rotate(-28);
    blob(p, {0, 0}, 3.0, 1.3, QColor(255, 255, 255, 110));
    p.restore();

    // Eyes, cheeks and beak
    eye(p, {12.9, 12.4}, 1.55, 2.1);
    eye(p, {19.1, 12.4}, 1.55, 2.1);
    blush(p, {9.7, 16.2}, 1.7, 1.0);
    blush(p, {22.3, 16.2}, 1.7, 1.0);

    QPainterPath beak;
    beak.moveTo(13.4, 15.2);
    beak.quadTo(16.0, 14.0, 18.6, 15.2);
    // Three quadratic curves close into a rounded beak, and the light blob after it sits on the
    // beak's upper left.
    beak.quadTo(17.4, 18.4, 16.0, 18.6);
    beak.quadTo(14.6, 18.4, 13.4, 15.2);
    beak.closeSubpath();
    fillStroked(p, beak, orange, kInk, 0.8);
    blob(p, {15.2, 15.5}, 0.9, 0.45, QColor(255, 230, 170));
}

void drawRat(QPainter &p)
{
    const QColor fur(168, 172, 186);
    const QColor furDark(116, 120, 138);
    const QColor pink(246, 150, 174);

    // Tail, curling out from behind
    QPainterPath tail;
    tail.moveTo(23.0, 25.0);
    tail.cubicTo(29.5, 28.8, 31.4, 23.6, 29.4, 20.2);
    p.setBrush(Qt::NoBrush);
    // The open tail curve is stroked twice with no brush: 3.0 wide in ink, then 1.1 wide in pink.
    // This leaves an ink rim of about 0.95 on each side.
    p.setPen(roundPen(kInk, 3.0));
    p.drawPath(tail);
    p.setPen(roundPen(pink.darker(110), 1.1));
    p.drawPath(tail);

    // Ears
    for (int side : {-1, 1}) {
        const QPointF c(16.0 + side * 9.0, 8.6);
        fillStroked(p, ellipsePath(c, 5.9, 5.7), fur, kInk, 1.1);
        // The pink inner ear is nudged by −side × 0.5 toward the head's centre line and 0.6
        // downward.
        blob(p, c + QPointF(-side * 0.5, 0.6), 3.6, 3.4, pink);
    }

    // Feet
    fillStroked(p, ellipsePath({11.4, 29.0}, 2.8, 1.8), pink, kInk, 0.9);
    fillStroked(p, ellipsePath({20.6, 29.0}, 2.8, 1.8), pink, kInk, 0.9);

    // Head
    QRadialGradient headGrad(QPointF(12.0, 12.0), 18.0);
    headGrad.setColorAt(0.0, fur.lighter(125));
    headGrad.setColorAt(0.6, fur);
    headGrad.setColorAt(1.0, furDark);
    fillStroked(p, ellipsePath({16, 18.6}, 11.4, 10.0), headGrad, kInk, 1.1);

    // Muzzle
    blob(p, {16, 22.6}, 6.4, 4.4, QColor(238, 234, 240));

    // Whiskers
    p.setPen(roundPen(QColor(40, 40, 56, 200), 0.55));
    for (int side : {-1, 1}) {
        p.drawLine(QPointF(16 + side * 6.0, 21.8), QPointF(16 + side * 10.6, 20.6));
        p.drawLine(QPointF(16 + side * 6.0, 23.2), QPointF(16 + side * 10.6, 24.0));
    }

    // Eyes and cheeks
    eye(p, {11.8, 17.2}, 1.6, 2.1);
    eye(p, {20.2, 17.2}, 1.6, 2.1);
    blush(p, {8.6, 20.6}, 1.5, 0.9);
    blush(p, {23.4, 20.6}, 1.5, 0.9);

    // Nose and mouth
    fillStroked(p, ellipsePath({16, 20.7}, 1.9, 1.4), QColor(255, 110, 146), kInk, 0.7);
    blob(p, {15.4, 20.3}, 0.6, 0.35, QColor(255, 220, 230));
    QPainterPath mouth;
    mouth.moveTo(14.0, 23.0);
    mouth.quadTo(15.0, 24.4, 16.0, 23.0);
    mouth.quadTo(17.0, 24.4, 18.0, 23.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(kInk, 0.75));
    p.drawPath(mouth);
    // A short stroke joins the nose to the middle of the two-arc mouth.
    p.drawLine(QPointF(16.0, 22.0), QPointF(16.0, 23.0));
}

void drawStar(QPainter &p)
{
    const QPointF c(16.0, 17.4);
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate radius 14 and 7.4 in 36° steps, starting at −90°. Point 0 is the
        // top tip at (16, 3.4), which matches the gradient's start at y 3.
        const double a = (-90.0 + i * 36.0) * M_PI / 180.0;
        const double r = (i % 2 == 0) ? 14.0 : 7.4;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();

    const QColor ink(92, 48, 0);
    QLinearGradient grad(0, 3, 0, 30);
    grad.setColorAt(0.0, QColor(255, 246, 140));
    grad.setColorAt(0.45, QColor(255, 216, 30));
    grad.setColorAt(1.0, QColor(255, 168, 0));

    // Rounded tips: a wide dark stroke under a narrower stroke of the fill.
    p.setPen(roundPen(ink, 3.6));
    p.setBrush(ink);
    p.drawPath(star);
    p.setPen(roundPen(QBrush(grad), 1.6));
    p.setBrush(grad);
    p.drawPath(star);

    // Shine on the upper-left arm
    p.save();
    p.translate(12.6, 9.4);
    p.rotate(-60);
    blob(p, {0, 0}, 2.4, 0.9, QColor(255, 255, 255, 210));
    p.restore();

    // Face
    eye(p, {13.2, 16.2}, 1.2, 1.8);
    eye(p, {18.8, 16.2}, 1.2, 1.8);
    blush(p, {10.8, 19.6}, 1.5, 0.9);
    blush(p, {21.2, 19.6}, 1.5, 0.9);
    QPainterPath smile;
    smile.moveTo(14.2, 19.4);
    smile.quadTo(16.0, 21.6, 17.8, 19.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(ink, 0.9));
    p.drawPath(smile);
}

void drawBlob(QPainter &p)
{
    QPainterPath body;
    body.moveTo(16.0, 2.8);
    body.cubicTo(24.8, 2.8, 29.8, 11.0, 29.8, 19.4);
    body.cubicTo(29.8, 27.0, 24.6, 30.4, 16.0, 30.4);
    body.cubicTo(7.4, 30.4, 2.2, 27.0, 2.2, 19.4);
    body.cubicTo(2.2, 11.0, 7.2, 2.8, 16.0, 2.8);
    body.closeSubpath();

    // The focal point (11, 9) is off the centre (12, 10), which pulls the bright spot toward the
    // upper left.
    QRadialGradient grad(QPointF(12.0, 10.0), 22.0, QPointF(11.0, 9.0));
    grad.setColorAt(0.0, QColor(176, 255, 160));
    grad.setColorAt(0.45, QColor(64, 206, 76));
    grad.setColorAt(1.0, QColor(22, 132, 44));
    fillStroked(p, body, grad, QColor(10, 58, 22), 1.2);

    // Gloss
    p.save();
    p.translate(10.2, 8.8);
    p.rotate(-38);
    blob(p, {0, 0}, 3.6, 1.7, QColor(255, 255, 255, 220));
    p.restore();
    blob(p, {6.2, 13.6}, 1.0, 1.0, QColor(255, 255, 255, 190));

    // Eyes: big whites, dark pupils
    for (int side : {-1, 1}) {
        const QPointF c(16.0 + side * 4.6, 17.6);
        fillStroked(p, ellipsePath(c, 3.4, 4.3), Qt::white, QColor(10, 58, 22), 0.8);
        // The pupil offset is side × 0.3 + 0.2, which is −0.1 on the left and 0.5 on the right.
        // Both eyes therefore look slightly right, and 0.8 down.
        eye(p, c + QPointF(side * 0.3 + 0.2, 0.8), 1.9, 2.7);
    }

    // Little mouth
    QPainterPath mouth;
    mouth.moveTo(14.6, 24.4);
    mouth.quadTo(16.0, 25.8, 17.4, 24.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(QColor(10, 58, 22), 0.85));
    p.drawPath(mouth);
}

void drawHamster(QPainter &p)
{
    const QColor orange(242, 150, 58);
    const QColor cream(255, 242, 214);
    const QColor pink(246, 150, 174);

    const QPainterPath ears = united({ellipsePath({8.2, 7.4}, 3.6, 3.6), ellipsePath({23.8, 7.4}, 3.6, 3.6)});
    const QPainterPath body = ellipsePath({16, 18.2}, 12.4, 12.0);
    const QPainterPath cheeks = united({ellipsePath({7.0, 20.6}, 4.8, 4.4), ellipsePath({25.0, 20.6}, 4.8, 4.4)});
    // Ears, body and cheeks merge into one silhouette that is filled and stroked in ink first.
    const QPainterPath silhouette = united({ears, body, cheeks});

    // Outline under everything
    p.setPen(roundPen(kInk, 2.2));
    p.setBrush(kInk);
    p.drawPath(silhouette);

    // Ears
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawPath(ears);
    blob(p, {8.6, 7.8}, 2.0, 2.0, pink);
    blob(p, {23.4, 7.8}, 2.0, 2.0, pink);

    // Body
    QRadialGradient grad(QPointF(12, 9), 20.0);
    grad.setColorAt(0.0, orange.lighter(125));
    grad.setColorAt(0.6, orange);
    grad.setColorAt(1.0, orange.darker(125));
    p.setBrush(grad);
    p.drawPath(body);

    // Cream face, belly and puffy cheeks
    const QPainterPath front = united({ellipsePath({16, 23.2}, 8.6, 7.0), cheeks});
    p.setBrush(cream);
    p.setPen(roundPen(QColor(140, 80, 30, 170), 0.7));
    // The cheeks stick out past the body. Intersecting with the silhouette keeps the cream and its
    // thin stroke inside the outline.
    p.drawPath(front.intersected(silhouette));
    blob(p, {6.6, 21.0}, 2.0, 1.2, QColor(255, 120, 150, 170));
    blob(p, {25.4, 21.0}, 2.0, 1.2, QColor(255, 120, 150, 170));

    // Forehead stripe
    blob(p, {16, 9.0}, 1.2, 2.4, orange.darker(120));

    // Eyes, nose, mouth
    eye(p, {11.6, 15.2}, 1.6, 2.0);
    eye(p, {20.4, 15.2}, 1.6, 2.0);
    fillStroked(p, ellipsePath({16, 18.4}, 1.3, 0.9), QColor(255, 110, 146), kInk, 0.6);
    QPainterPath mouth;
    mouth.moveTo(14.4, 20.0);
    mouth.quadTo(15.2, 21.2, 16.0, 19.6);
    mouth.quadTo(16.8, 21.2, 17.6, 20.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(kInk, 0.7));
    p.drawPath(mouth);

    // Little paws on the chest
    const QColor paw(252, 196, 150);
    fillStroked(p, ellipsePath({12.8, 25.6}, 1.7, 1.3), paw, QColor(140, 80, 30), 0.7);
    fillStroked(p, ellipsePath({19.2, 25.6}, 1.7, 1.3), paw, QColor(140, 80, 30), 0.7);
}

void drawNuisance(QPainter &p)
{
    const QColor ink(10, 6, 14);

    // Two stubby horns
    for (int side : {-1, 1}) {
        QPainterPath horn;
        // Each horn is a closed curved triangle from 5 to about 11.6 units out, drawn before the
        // head so the head covers its base.
        horn.moveTo(16 + side * 5.0, 5.2);
        horn.quadTo(16 + side * 9.0, 0.6, 16 + side * 11.6, 1.6);
        horn.quadTo(16 + side * 11.0, 5.0, 16 + side * 10.6, 8.6);
        horn.closeSubpath();
        fillStroked(p, horn, QColor(120, 104, 128), ink, 1.0);
    }

    QRadialGradient grad(QPointF(12, 10), 20.0);
    grad.setColorAt(0.0, QColor(110, 92, 128));
    grad.setColorAt(0.55, QColor(66, 52, 82));
    grad.setColorAt(1.0, QColor(34, 26, 44));
    fillStroked(p, ellipsePath({16, 17.2}, 13.6, 13.2), grad, ink, 1.2);

    p.save();
    p.translate(9.6, 9.4);
    p.rotate(-40);
    blob(p, {0, 0}, 2.8, 1.2, QColor(255, 255, 255, 70));
    p.restore();

    // Glowing red eyes under angry brows
    for (int side : {-1, 1}) {
        const QPointF c(16 + side * 5.4, 14.6);
        const QPointF inner = c + QPointF(-side * 3.4, -0.4);
        const QPointF outer = c + QPointF(side * 3.4, -2.4);
        QPainterPath eyePath;
        eyePath.moveTo(inner);
        eyePath.lineTo(outer);
        // The eye runs straight from inner to outer corner, then curves back underneath. It gives
        // a slanted upper edge for the brow line above to follow.
        eyePath.cubicTo(c + QPointF(side * 3.8, 1.8), c + QPointF(-side * 1.4, 3.6), inner);
        eyePath.closeSubpath();
        QRadialGradient eg(c + QPointF(0, 0.4), 3.6);
        eg.setColorAt(0.0, QColor(255, 240, 140));
        eg.setColorAt(0.3, QColor(255, 80, 40));
        eg.setColorAt(1.0, QColor(190, 0, 12));
        fillStroked(p, eyePath, eg, ink, 0.8);
        p.setPen(roundPen(ink, 1.7));
        p.drawLine(inner + QPointF(side * 0.2, -1.2), outer + QPointF(side * 0.6, -1.8));
    }

    // Mouth full of teeth
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(8.0, 19.4, 16.0, 7.4), 3.0, 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 0, 10));
    p.drawPath(mouth);
    p.save();
    // Clipping to the mouth lets the tooth strips run past it, from x 7 to 25, and still be
    // trimmed to the rounded rectangle. restore drops the clip before the mouth outline is drawn
    // over the trimmed edges.
    p.setClipPath(mouth);
    const QColor tooth(250, 246, 230);
    QPainterPath upper;
    upper.moveTo(7.0, 19.0);
    for (int i = 0; i <= 8; ++i)
        upper.lineTo(8.0 + i * 2.0, (i % 2 == 0) ? 19.4 : 22.8);
    upper.lineTo(25.0, 19.0);
    upper.closeSubpath();
    QPainterPath lower;
    lower.moveTo(7.0, 27.0);
    for (int i = 0; i <= 8; ++i)
        lower.lineTo(8.0 + i * 2.0, (i % 2 == 0) ? 23.6 : 26.8);
    lower.lineTo(25.0, 27.0);
    lower.closeSubpath();
    fillStroked(p, upper, tooth, QColor(60, 40, 40), 0.5);
    fillStroked(p, lower, tooth, QColor(60, 40, 40), 0.5);
    p.restore();
    p.setPen(roundPen(ink, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

void drawWeight(QPainter &p, const QString &fontFamily)
{
    const QColor ink(16, 18, 24);

    // Handle: dark outline under a metal bar with a light edge
    const QPainterPath handle = weightHandle();
    p.setBrush(Qt::NoBrush);
    // This is the same two-stroke outline as the star: 5.4 in ink under 3.2 of metal gradient,
    // leaving a 1.1-wide dark rim.
    p.setPen(roundPen(ink, 5.4));
    p.drawPath(handle);
    QLinearGradient hg(10, 0, 22, 0);
    hg.setColorAt(0.0, QColor(110, 116, 126));
    hg.setColorAt(0.35, QColor(206, 212, 220));
    hg.setColorAt(1.0, QColor(96, 102, 112));
    p.setPen(roundPen(QBrush(hg), 3.2));
    p.drawPath(handle);

    // Body
    QLinearGradient bg(2, 0, 30, 0);
    bg.setColorAt(0.0, QColor(92, 98, 108));
    bg.setColorAt(0.28, QColor(200, 206, 214));
    bg.setColorAt(0.5, QColor(158, 164, 174));
    bg.setColorAt(1.0, QColor(74, 80, 90));
    fillStroked(p, weightBody(), bg, ink, 1.2);

    // Top bevel and bottom band
    p.setPen(roundPen(QColor(236, 240, 246, 200), 0.8));
    p.drawLine(QPointF(8.6, 13.3), QPointF(23.4, 13.3));
    p.setPen(roundPen(QColor(40, 44, 52, 170), 0.8));
    p.drawLine(QPointF(3.2, 27.2), QPointF(28.8, 27.2));

    // "16t", stamped into the metal
    QFont font(fontFamily);
    // The glyphs are laid out large and then scaled down by the transform, so the pixel size sets
    // only their shape, not their final size.
    font.setPixelSize(100);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("16t"));
    const QRectF tb = text.boundingRect();
    const QRectF box(7.4, 15.6, 17.2, 9.6);
    // The smaller of the two ratios fits the text inside the box without distortion. For example,
    // 200 × 80 text bounds give 0.086 and 0.12, so the width limits the scale to 0.086.
    const qreal s = qMin(box.width() / tb.width(), box.height() / tb.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    // QTransform applies the last call first. The text is centred on the origin, scaled by s, then
    // moved to the box centre.
    t.translate(-tb.center().x(), -tb.center().y());
    const QPainterPath glyphs = t.map(text);
    p.setPen(roundPen(QColor(250, 252, 255, 220), 0.7));
    p.setBrush(QColor(250, 252, 255, 220));
    // A light copy offset by half a unit goes under the dark glyphs and reads as an edge stamped
    // into the metal.
    p.drawPath(glyphs.translated(0.5, 0.5));
    p.setPen(roundPen(QColor(28, 30, 38), 0.7));
    p.setBrush(QColor(28, 30, 38));
    p.drawPath(glyphs);
}

void drawBrokenWeight(QPainter &p, const QString &fontFamily)
{
    // The crack, top to bottom
    const QPolygonF crack({{16.4, 0.0}, {15.0, 7.5}, {17.6, 12.5}, {14.8, 17.5}, {17.4, 22.5}, {15.2, 27.0}, {16.2, 32.0}});
    // Each region starts at a corner well outside the drawing, follows the whole crack and ends at
    // another outer corner. The two polygons split everything on either side of the crack.
    QPolygonF leftPart({{-8, -8}});
    QPolygonF rightPart({{40, -8}});
    for (const QPointF &pt : crack) {
        leftPart << pt;
        rightPart << pt;
    }
    leftPart << QPointF(-8, 40);
    rightPart << QPointF(40, 40);

    struct Piece {
        QPolygonF region;
        QPointF pivot;
        qreal angle;
        QPointF shift;
    };
    const Piece pieces[] = {
        {leftPart, {3.0, 30.0}, -6.0, {-0.8, 0.0}},
        {rightPart, {29.0, 30.0}, 6.0, {0.8, 0.0}},
    };

    const QColor ink(16, 18, 24);
    for (const Piece &piece : pieces) {
        p.save();
        // Applied last call first: the pivot moves to the origin, the piece shrinks to 95% and
        // rotates, then it returns to the pivot plus the shift. The −6° and +6° turns about the
        // bottom corners splay the tops apart.
        p.translate(piece.pivot + piece.shift);
        p.rotate(piece.angle);
        p.scale(0.95, 0.95);
        p.translate(-piece.pivot);
        QPainterPath clip;
        clip.addPolygon(piece.region);
        clip.closeSubpath();
        // The clip is set under the piece's transform, so it moves and rotates with the drawing it
        // cuts.
        p.setClipPath(clip);
        drawWeight(p, fontFamily);
        // Dark broken edge; only the half inside the piece shows.
        p.setPen(roundPen(ink, 2.0));
        p.setBrush(Qt::NoBrush);
        QPainterPath edge;
        edge.addPolygon(crack);
        p.save();
        // Limits the crack line to the metal, meaning the body plus the handle's 5.4-wide outline.
        // This is intersected with the piece clip, so only the half of the 2.0-wide line inside
        // the piece shows.
        p.setClipPath(weightBody().united(QPainterPathStroker(roundPen(ink, 5.4)).createStroke(weightHandle())),
                      Qt::IntersectClip);
        p.drawPath(edge);
        p.restore();
        p.restore();
    }

    // Flying chips
    const QColor chip(170, 176, 186);
    const QPolygonF chips[] = {
        QPolygonF({{14.8, 4.6}, {17.2, 3.4}, {16.8, 6.0}}),
        QPolygonF({{14.4, 29.2}, {16.0, 28.0}, {17.4, 29.6}}),
    };
    // The chips are drawn after both restores, untransformed, near the crack's top and bottom
    // ends.
    for (const QPolygonF &c : chips) {
        QPainterPath path;
        path.addPolygon(c);
        path.closeSubpath();
        fillStroked(p, path, chip, ink, 0.8);
    }
}

} // namespace artgen
