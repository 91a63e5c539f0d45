// Shared drawing helpers: scratch canvases and the picture-over-mask sprite format.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSize>
#include <QString>

#include <functional>

namespace artgen {

using DrawFn = std::function<void(QPainter &)>;

// A transparent ARGB canvas of the given size with an antialiased painter run over it.
QImage drawScratch(QSize size, const DrawFn &draw);

// Turns an antialiased ARGB drawing into a sprite: an opaque RGB image twice as high,
// picture on top, mask below. Pixels with alpha >= threshold become opaque (mask black);
// their colour is the drawing composited over `under` so soft edges blend into the outline.
// All other pixels are pure white in both halves.
QImage toSprite(const QImage &scratch, QColor under, int threshold = 128);

// A round-capped, round-joined pen.
QPen roundPen(const QBrush &brush, qreal width);

// Deterministic pseudo-random value in [0, 1) for integer coordinates.
double hashNoise(int x, int y, int seed);

// Kinds of output file, as far as the format check is concerned.
enum class Kind {
    Sprite,   // RGB, picture over mask
    Opaque,   // RGB, no mask
    Icon,     // ARGB with transparency
};

// Returns an empty string when `img` is a valid file of `kind` and the given size,
// otherwise a description of the first fault found.
QString checkImage(const QImage &img, Kind kind, QSize size);

} // namespace artgen
