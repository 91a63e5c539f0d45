/*
 * Paints the board background, the grey and brick tiles, the about banner and the application
 * icon. The opaque pictures are painted on a white RGB32 canvas by opaqueCanvas or set pixel by
 * pixel, and the icon is drawn through drawScratch. Clouds and trees are local helpers that draw
 * around a base point at a given scale. The banner and icon reuse the character drawings by moving
 * and scaling the painter around each call, and each helper and character call is wrapped in save
 * and restore so the caller's coordinates are kept.
 */
#include "scenery.h"

#include "canvas.h"
#include "characters.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace artgen {

namespace {

// Format_RGB32 has no alpha, and the white fill gives a set colour to every pixel the draw leaves
// untouched. The painter is ended before returning so all drawing has reached the image.
QImage opaqueCanvas(int w, int h, const DrawFn &draw)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    draw(p);
    p.end();
    return img;
}

// A puffy cloud: a row of overlapping circles on a flat base.
void drawCloud(QPainter &p, QPointF base, qreal scale)
{
    p.save();
    p.translate(base);
    p.scale(scale, scale);
    QPainterPath cloud;
    // The winding fill merges the overlapping circles and the base into one area, and simplified()
    // then removes the inner edges, so the pen outlines only the outer rim.
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(-22, -8), 12, 10);
    cloud.addEllipse(QPointF(-6, -16), 15, 15);
    cloud.addEllipse(QPointF(12, -13), 13, 12);
    cloud.addEllipse(QPointF(26, -6), 10, 8);
    cloud.addRoundedRect(QRectF(-32, -10, 66, 12), 6, 6);
    cloud = cloud.simplified();

    // Runs from y -31, the top of the tallest circle (-16 minus radius 15), to y 2, the bottom of
    // the base rectangle, so the gradient spans the whole cloud in local units.
    QLinearGradient g(0, -31, 0, 2);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.6, QColor(250, 252, 255));
    g.setColorAt(1.0, QColor(214, 230, 244));
    p.setPen(QPen(QColor(190, 214, 236), 1.2));
    p.setBrush(g);
    p.drawPath(cloud);
    p.restore();
}

// A round, soft tree: trunk and a crown of three overlapping balls.
void drawTree(QPainter &p, QPointF foot, qreal scale)
{
    p.save();
    p.translate(foot);
    p.scale(scale, scale);
    const QColor outline(86, 130, 80);
    p.setPen(QPen(QColor(120, 88, 60), 1.0));
    p.setBrush(QColor(164, 124, 88));
    // The trunk spans y -16 to 1 around the foot point, and its top is covered by the crown drawn
    // next.
    p.drawRoundedRect(QRectF(-2.5, -16, 5, 17), 1.5, 1.5);

    QPainterPath crown;
    crown.setFillRule(Qt::WindingFill);
    crown.addEllipse(QPointF(0, -30), 11, 11);
    crown.addEllipse(QPointF(-8, -21), 9, 8);
    crown.addEllipse(QPointF(8, -21), 9, 8);
    crown = crown.simplified();
    // The centre sits up and to the left of the crown, whose top is at y -41 (-30 minus 11), so
    // the lightest colour falls on its upper left.
    QRadialGradient g(QPointF(-4, -34), 22);
    g.setColorAt(0.0, QColor(186, 228, 160));
    g.setColorAt(0.6, QColor(140, 200, 118));
    g.setColorAt(1.0, QColor(110, 170, 96));
    p.setPen(QPen(outline, 1.0));
    p.setBrush(g);
    p.drawPath(crown);
    p.restore();
}

} // namespace

QImage drawBoardBack()
{
    // Layers go back to front: sky, clouds, far hill, two trees, near hill, a front tree, then
    // flowers. The trees drawn before the near hill can be partly covered by it.
    return opaqueCanvas(224, 320, [](QPainter &p) {
        QLinearGradient sky(0, 0, 0, 320);
        sky.setColorAt(0.0, QColor(138, 196, 236));
        sky.setColorAt(0.55, QColor(186, 222, 245));
        sky.setColorAt(1.0, QColor(228, 243, 251));
        p.fillRect(QRect(0, 0, 224, 320), sky);

        drawCloud(p, {62, 78}, 1.0);
        drawCloud(p, {164, 150}, 0.8);

        // Far hill
        QPainterPath far;
        far.moveTo(0, 262);
        far.cubicTo(50, 236, 120, 240, 150, 254);
        far.cubicTo(180, 266, 205, 250, 224, 246);
        far.lineTo(224, 320);
        far.lineTo(0, 320);
        far.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 226, 196));
        p.drawPath(far);

        drawTree(p, {196, 266}, 1.0);
        drawTree(p, {100, 262}, 0.6);

        // Near hill
        QPainterPath nearHill;
        nearHill.moveTo(0, 284);
        nearHill.cubicTo(60, 262, 150, 264, 224, 288);
        nearHill.lineTo(224, 320);
        nearHill.lineTo(0, 320);
        nearHill.closeSubpath();
        QLinearGradient grass(0, 266, 0, 320);
        grass.setColorAt(0.0, QColor(170, 220, 140));
        grass.setColorAt(1.0, QColor(136, 198, 112));
        p.setPen(QPen(QColor(128, 186, 108), 1.0));
        p.setBrush(grass);
        p.drawPath(nearHill);

        drawTree(p, {28, 284}, 1.15);

        // A few tiny flowers in the grass
        const QPointF flowers[] = {{70, 298}, {122, 290}, {150, 306}, {186, 300}, {48, 312}};
        // The bound of 5 matches the flowers array. Even indices get white petals and odd ones
        // yellow, and each flower gets a small centre dot.
        for (int i = 0; i < 5; ++i) {
            const QColor petal = (i % 2 == 0) ? QColor(255, 250, 250) : QColor(255, 226, 120);
            p.setPen(Qt::NoPen);
            p.setBrush(petal);
            p.drawEllipse(flowers[i], 1.8, 1.8);
            p.setBrush(QColor(250, 190, 60));
            p.drawEllipse(flowers[i], 0.7, 0.7);
        }
    });
}

// A flat grey tile, filled without a painter.
QImage drawGrayTile()
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    return img;
}

QImage drawBrickTile()
{
    // Four courses of 16 x 8 bricks, every other course shifted by half a brick.
    // Everything is computed modulo 32, so the tile repeats without seams.
    constexpr int kBrickW = 16;
    constexpr int kBrickH = 8;
    const QColor mortar(222, 210, 190);
    const QColor mortarShade(196, 182, 160);
    QImage img(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Worked example for x 3, y 10: course 1, yy 2, shifted (3 + 32 - 8) % 32 = 27, brick
            // 1, xx 11, so the pixel lies inside a brick. Adding 32 before the modulo keeps
            // shifted from going negative.
            const int course = y / kBrickH;
            const int yy = y % kBrickH;
            const int shifted = (x + 32 - (course % 2) * (kBrickW / 2)) % 32;
            // In shifted courses, x 24 to 31 and x 0 to 7 both give brick 1, so the brick that
            // wraps across the tile edge gets the same tone on both sides.
            const int brick = shifted / kBrickW;
            const int xx = shifted % kBrickW;
            QColor c;
            // The last row and column of each 16 x 8 cell are mortar. The shaded pixels are the
            // bottom row left of the joint and the top pixel of the vertical joint.
            if (yy == kBrickH - 1 || xx == kBrickW - 1) {
                // Mortar, a little darker just under and right of each brick
                c = (yy == kBrickH - 1 && xx < kBrickW - 1) || (xx == kBrickW - 1 && yy == 0) ? mortarShade
                                                                                               : mortar;
            } else {
                // Tone depends only on course and brick, so each brick gets one even colour apart
                // from the per-pixel grain.
                const double tone = hashNoise(course, brick, 7);
                int r = 170 + int(tone * 26);
                int g = 78 + int(tone * 16);
                int b = 56 + int(tone * 10);
                // The top row and left column of a brick are lightened, and the second to last row
                // and column darkened, to give each brick a bevel.
                if (yy == 0 || xx == 0) {
                    r += 26;
                    g += 18;
                    b += 14;
                } else if (yy == kBrickH - 2 || xx == kBrickW - 2) {
                    r -= 30;
                    g -= 18;
                    b -= 12;
                }
                // The same grain is added to all three channels, and qBound then keeps each one
                // within 0 to 255.
                const int grain = int((hashNoise(x, y, 3) - 0.5) * 14);
                c = QColor(qBound(0, r + grain, 255), qBound(0, g + grain, 255), qBound(0, b + grain, 255));
            }
            img.setPixel(x, y, c.rgb());
        }
    }
    return img;
}

QImage drawAboutBanner()
{
    return opaqueCanvas(70, 40, [](QPainter &p) {
        QLinearGradient sky(0, 0, 0, 40);
        sky.setColorAt(0.0, QColor(140, 198, 238));
        sky.setColorAt(1.0, QColor(222, 240, 250));
        p.fillRect(QRect(0, 0, 70, 40), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(156, 210, 128));
        // The ellipse is centred below the 40-pixel banner, and its top at y 36 leaves a
        // four-pixel strip of ground.
        p.drawEllipse(QPointF(35, 52), 52, 16);

        p.save();
        // The penguin's 32-unit box covers x 1 to 33 and the blob's covers x 37 to 69, so together
        // they fill the 70-pixel width.
        p.translate(1, 5);
        drawPenguin(p);
        p.restore();
        p.save();
        p.translate(37, 6);
        drawBlob(p);
        p.restore();
        // A small sparkle between them
        p.save();
        p.translate(29.6, 1.0);
        // At 0.32 the star's box is about 10.2 pixels wide, running from x 29.6 to about 39.8,
        // across the gap between the two characters.
        p.scale(0.32, 0.32);
        drawStar(p);
        p.restore();
    });
}

QImage drawIcon(int size)
{
    return drawScratch(QSize(size, size), [size](QPainter &p) {
        // Everything below is laid out in 256 units; a size of 32 scales it by 0.125.
        p.scale(size / 256.0, size / 256.0);
        const QRectF tile(8, 8, 240, 240);
        QLinearGradient sky(0, 8, 0, 248);
        sky.setColorAt(0.0, QColor(132, 204, 255));
        sky.setColorAt(1.0, QColor(52, 136, 214));
        p.setPen(QPen(QColor(20, 48, 96), 8));
        p.setBrush(sky);
        p.drawRoundedRect(tile, 46, 46);

        // Grass along the bottom of the tile
        p.save();
        QPainterPath clip;
        // The clip is inset by 4, half the 8-wide border pen, so the grass stays inside the
        // border. The ellipse's top is at y 210, so only its upper arc shows.
        clip.addRoundedRect(tile.adjusted(4, 4, -4, -4), 42, 42);
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 200, 96));
        p.drawEllipse(QPointF(128, 290), 190, 80);
        p.restore();

        // Icons of 64 pixels or more show the penguin and the blob. Smaller ones show only the
        // penguin, larger, with its box at scale 6.6 spanning 24 to about 235 units.
        if (size >= 64) {
            p.save();
            p.translate(20, 22);
            // At 6.4 the penguin's box is 204.8 units wide, from 20 to 224.8. The blob's box at
            // 2.9 covers 150 to 242.8, overlapping the penguin's lower right.
            p.scale(6.4, 6.4);
            drawPenguin(p);
            p.restore();
            p.save();
            p.translate(150, 150);
            p.scale(2.9, 2.9);
            drawBlob(p);
            p.restore();
        } else {
            p.save();
            p.translate(24, 26);
            p.scale(6.6, 6.6);
            drawPenguin(p);
            p.restore();
        }
    });
}

} // namespace artgen
