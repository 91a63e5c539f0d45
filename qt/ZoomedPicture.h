#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// Enlarges the part `area` of `src` by a whole factor into `dst`: source pixel (x, y)
// becomes the square of factor × factor pixels at (factor x, factor y), the same
// colour throughout (nearest neighbour, nothing blended). The part is clipped to
// `src` and to what `dst` can take. Both images are Format_RGB32.
void ZoomPixels(QImage& dst, const QImage& src, const QRect& area, int factor);

// A picture shown enlarged by a whole factor, with crisp pixels. It keeps an enlarged
// copy of its source, brought up to date only where the source changed, so that the
// paint itself is a plain copy. At factor 1 there is no copy: the source is painted.
class ZoomedPicture {
public:
    // The source is referred to, not copied: it must outlive this object.
    explicit ZoomedPicture(const QImage& source) : source_(source) {}

    int Factor() const { return factor_; }
    // A factor below 1 counts as 1. Rebuilds the enlarged copy.
    void SetFactor(int factor);
    // The size on screen: the source's size times the factor.
    QSize Size() const { return source_.size() * factor_; }

    // The part `area` of the source (in its pixels) changed: enlarges it into the copy
    // and returns where it lies on screen.
    QRect Refresh(const QRect& area);
    // The whole source changed.
    QRect RefreshAll() { return Refresh(source_.rect()); }

    // Paints the part `target` (screen pixels, the picture's top-left at 0, 0) at the
    // same place. The painter's own scaling (a device pixel ratio above 1) is done by
    // pixel replication too, as the painter draws without smoothing.
    void Paint(QPainter& painter, const QRect& target) const;

private:
    const QImage& source_;
    QImage zoomed_;
    int factor_ = 1;
};
