/*
 * Enlarges an image by a whole factor with nearest-neighbour pixels, and keeps an enlarged copy
 * that is refreshed only in the changed parts. ZoomPixels does the copying; ZoomedPicture decides
 * when to rebuild and paints from its copy.
 */
#include "qt/ZoomedPicture.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

void ZoomPixels(QImage& dst, const QImage& src, const QRect& area, int factor)
{
    if (factor < 1 || dst.depth() != 32 || src.depth() != 32)
        return;
    // The part is clipped to what the destination can hold once enlarged: with factor 3 and a
    // 960×720 destination, source pixels beyond 320×240 are dropped.
    const QRect part = area & src.rect() & QRect(0, 0, dst.width() / factor, dst.height() / factor);
    if (part.isEmpty())
        return;
    // The bytes of one enlarged row of the part, at 4 bytes per 32-bit pixel: a width of 10 at
    // factor 3 gives 120.
    const auto rowBytes = static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(factor) * 4;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(src.constScanLine(y)) + part.left();
        auto* first = reinterpret_cast<quint32*>(dst.scanLine(y * factor)) + part.left() * factor;
        // One enlarged row, then the same row again below it.
        for (int x = 0; x < part.width(); ++x)
            std::fill_n(first + x * factor, factor, from[x]);
        // Each of the factor − 1 rows below is copied byte for byte from the first row, so no
        // pixel is filled twice.
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(dst.scanLine(y * factor + copy) + static_cast<std::ptrdiff_t>(part.left()) * factor * 4, first,
                        rowBytes);
    }
}

void ZoomedPicture::SetFactor(int factor)
{
    factor_ = std::max(factor, 1);
    // Emptying the copy makes its size differ from Size(), so Refresh rebuilds it whole.
    zoomed_ = QImage();
    RefreshAll();
}

QRect ZoomedPicture::Refresh(const QRect& area)
{
    const QRect part = area & source_.rect();
    if (factor_ > 1) {
        // The source may have been replaced by one of another size: start over.
        if (zoomed_.size() != Size()) {
            zoomed_ = QImage(Size(), QImage::Format_RGB32);
            ZoomPixels(zoomed_, source_, source_.rect(), factor_);
        } else {
            ZoomPixels(zoomed_, source_, part, factor_);
        }
    }
    // Screen rectangle of the changed part: area (10, 5, 4×2) at factor 3 gives (30, 15, 12×6); at
    // factor 1 it is the part itself.
    return {part.topLeft() * factor_, part.size() * factor_};
}

void ZoomedPicture::Paint(QPainter& painter, const QRect& target) const
{
    const QImage& shown = factor_ > 1 ? zoomed_ : source_;
    // Source and target rectangles are the same, so the painter copies pixels without scaling
    // them.
    painter.drawImage(target, shown, target);
}
