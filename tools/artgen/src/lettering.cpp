#include "lettering.h"

#include "canvas.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace artgen {

namespace {

constexpr qreal kBoldWidth = 3.0;      // extra stroke that makes the face heavy
constexpr qreal kOutlineWidth = 2.4;   // outline on each side
constexpr qreal kShadowOffset = 3.0;
constexpr qreal kMargin = 6.0;

} // namespace

QImage drawLettering(QSize size, const QStringList &lines, const LetteringStyle &style,
                     const QString &fontFamily)
{
    QFont font(fontFamily);
    font.setPixelSize(100);

    // Each line as its own path, laid out from the top with a fixed line pitch.
    QList<QPainterPath> linePaths;
    qreal y = 0;
    QPainterPath all;
    for (const QString &line : lines) {
        QPainterPath path;
        path.addText(0, 0, font, line);
        const QRectF b = path.boundingRect();
        path.translate(-b.center().x(), y - b.top());
        y += 100.0 * 1.02;
        linePaths.append(path);
        all.addPath(path);
    }

    // Fit everything into the canvas, leaving room for outline and shadow.
    const qreal grow = kBoldWidth / 2 + kOutlineWidth;
    const QRectF box(kMargin / 2 + grow, kMargin / 2 + grow,
                     size.width() - kMargin - 2 * grow - kShadowOffset,
                     size.height() - kMargin - 2 * grow - kShadowOffset);
    const QRectF b = all.boundingRect();
    const qreal s = qMin(box.width() / b.width(), box.height() / b.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    t.translate(-b.center().x(), -b.center().y());

    return drawScratch(size, [&](QPainter &p) {
        // Shadow, outline and fill are drawn line by line so each line gets its own gradient.
        const qreal outer = kBoldWidth + 2 * kOutlineWidth;
        for (const QPainterPath &raw : linePaths) {
            const QPainterPath path = t.map(raw);
            p.setPen(roundPen(QColor(112, 112, 112), outer));
            p.setBrush(QColor(112, 112, 112));
            p.drawPath(path.translated(kShadowOffset, kShadowOffset));
        }
        for (const QPainterPath &raw : linePaths) {
            const QPainterPath path = t.map(raw);
            p.setPen(roundPen(style.dark, outer));
            p.setBrush(style.dark);
            p.drawPath(path);
        }
        for (const QPainterPath &raw : linePaths) {
            const QPainterPath path = t.map(raw);
            const QRectF lb = path.boundingRect();
            QLinearGradient grad(0, lb.top(), 0, lb.bottom());
            grad.setColorAt(0.0, style.light);
            grad.setColorAt(0.5, style.fill);
            grad.setColorAt(1.0, style.fill.darker(118));
            p.setPen(roundPen(QBrush(grad), kBoldWidth));
            p.setBrush(grad);
            p.drawPath(path);
            // A thin gloss line along the upper part of the strokes
            p.save();
            QPainterPath upper;
            upper.addRect(QRectF(lb.left() - 4, lb.top() - 4, lb.width() + 8, lb.height() * 0.42 + 4));
            p.setClipPath(upper);
            p.setPen(roundPen(QColor(255, 255, 255, 110), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path.translated(-0.6, -0.8));
            p.restore();
        }
    });
}

} // namespace artgen
