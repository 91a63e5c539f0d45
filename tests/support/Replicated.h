#pragma once

#include <QImage>

// The image as a screen should show it enlarged by a whole factor with crisp pixels:
// every pixel a square of factor × factor pixels of its colour.
inline QImage Replicated(const QImage& image, int factor)
{
    QImage large(image.size() * factor, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, image.pixel(x / factor, y / factor));
    return large;
}
