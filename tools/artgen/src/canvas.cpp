/*
 * Provides the drawing helpers the art generator builds on. drawScratch runs a painter callback
 * over a transparent, antialiased canvas; toSprite flattens that canvas into an opaque image with
 * the picture above and its mask below; checkImage verifies a finished image against that same
 * layout. hashNoise gives repeatable values from coordinates and a seed, and roundPen is the
 * shared outline pen.
 */
#include "canvas.h"

#include <cstdint>

namespace artgen {

QImage drawScratch(QSize size, const DrawFn &draw)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. Anything the callback never
    // paints keeps alpha 0 and becomes white background in toSprite.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    draw(p);
    // Ends the painter so all drawing is finished before the image is returned by value.
    p.end();
    return img;
}

QImage toSprite(const QImage &scratch, QColor under, int threshold)
{
    // Forces the premultiplied layout the blend below depends on, whatever format the caller
    // passes in.
    const QImage src = scratch.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    QImage out(w, h * 2, QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *pic = reinterpret_cast<QRgb *>(out.scanLine(y));
        QRgb *mask = reinterpret_cast<QRgb *>(out.scanLine(y + h));
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x];
            const int a = qAlpha(c);
            // With the default threshold of 128, a pixel of alpha 127 becomes white in both halves
            // and one of alpha 128 becomes opaque.
            if (a < threshold) {
                pic[x] = white;
                mask[x] = white;
                continue;
            }
            // Premultiplied source over an opaque colour.
            const int inv = 255 - a;
            const int r = qRed(c) + (under.red() * inv + 127) / 255;
            const int g = qGreen(c) + (under.green() * inv + 127) / 255;
            const int b = qBlue(c) + (under.blue() * inv + 127) / 255;
            // Rounding can push a sum past 255, so each channel is clamped.
            pic[x] = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
            mask[x] = black;
        }
    }
    return out;
}

QPen roundPen(const QBrush &brush, qreal width)
{
    return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

double hashNoise(int x, int y, int seed)
{
    // Unsigned arithmetic makes the wrap-around defined, and negative coordinates or seeds wrap to
    // large values. The same inputs therefore always give the same value.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u
                 + static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the result lies in [0, (2^24 − 1) / 2^24].
    return (h & 0xffffff) / double(0x1000000);
}

QString checkImage(const QImage &img, Kind kind, QSize size)
{
    if (img.isNull())
        return QStringLiteral("cannot be read");
    if (img.size() != size)
        return QStringLiteral("is %1x%2, expected %3x%4")
            .arg(img.width()).arg(img.height()).arg(size.width()).arg(size.height());

    // Icon and Opaque are judged by the alpha channel alone. Only Sprite falls through to the
    // half-by-half mask check.
    switch (kind) {
    case Kind::Icon:
        if (!img.hasAlphaChannel())
            return QStringLiteral("has no alpha channel");
        return {};
    case Kind::Opaque:
        if (img.hasAlphaChannel())
            return QStringLiteral("has an alpha channel");
        return {};
    case Kind::Sprite:
        break;
    }

    if (img.hasAlphaChannel())
        return QStringLiteral("has an alpha channel");
    if (size.height() % 2 != 0)
        return QStringLiteral("has an odd height");
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    const int h = size.height() / 2;
    for (int y = 0; y < h; ++y) {
        const QRgb *pic = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        const QRgb *mask = reinterpret_cast<const QRgb *>(rgb.constScanLine(y + h));
        for (int x = 0; x < size.width(); ++x) {
            // The alpha byte is masked off, so only the colour decides whether a mask pixel is
            // black or white.
            const QRgb m = mask[x] & 0xffffff;
            if (m != 0x000000 && m != 0xffffff)
                return QStringLiteral("mask pixel (%1,%2) is neither black nor white").arg(x).arg(y);
            // A white mask pixel must sit under a white picture pixel, as toSprite writes it.
            // Under black mask pixels the picture may be any colour.
            if (m == 0xffffff && (pic[x] & 0xffffff) != 0xffffff)
                return QStringLiteral("picture pixel (%1,%2) is not white where the mask is white")
                    .arg(x).arg(y);
        }
    }
    return {};
}

} // namespace artgen
