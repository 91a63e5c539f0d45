#pragma once

#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "shell/Settings.h"
#include "qt/ZoomedPicture.h"

// The client area of the main window can be shown enlarged by a whole factor,
// kSmallestZoom … kLargestZoom: every picture, panel and text grows with it, the
// pictures with crisp pixels. The menus and dialogs keep the system's size.
// From this screen width (in the desktop's pixels) up, the game starts at ×2 until
// another factor is chosen.
constexpr int kWideScreenWidth = 2560;
// In full screen the picture grows beyond the zoom entries' factors, up to this one:
// beyond it the enlarged copies of the pictures would take more memory than the rest of
// the game (an 8K screen shows ×8).
constexpr int kLargestFullScreenZoom = 8;

// The factor a screen of this width starts with when none was chosen.
int DefaultZoom(int screenWidth);

// The largest factor, 1 … kLargestZoom, at which a window fits into `available`: its
// client area is `client` times the factor, and the rest of the window (`frame`: the
// menu bar and the borders) stays as it is. 1 when not even that fits.
int LargestZoomThatFits(QSize client, QSize frame, QSize available);

// A picture on screen, painted from an image that lives elsewhere (the window's
// pictures, which outlive every view) and is changed in place. Only the part that
// changed is repainted: a falling pair costs two small rectangles, not a whole board.
class ImageView final : public QWidget {
public:
    ImageView(QWidget* parent, const QImage& image);

    void SetZoom(int factor);
    // The part `area` of the image (in its pixels) changed.
    void ShowChanged(const QRect& area);
    // The whole image changed.
    void ShowAll();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZoomedPicture picture_;
};

// The widgets of the client area at one zoom factor. Each keeps its place, its font
// size and its bevel at ×1, as the game knows them; what is on screen is those times
// the factor, from the origin on (the client area's top-left corner unless the picture
// is placed elsewhere in it, as in full screen). Pictures shown by an ImageView are
// enlarged pixel by pixel.
class ClientZoom {
public:
    // Takes the widget's place, font and bevel as they are now, at ×1.
    void Add(QWidget* widget);
    // Moves or sizes a widget given to Add, in ×1 pixels.
    void Move(QWidget* widget, QPoint place);
    void SetGeometry(QWidget* widget, const QRect& place);

    int Factor() const { return factor_; }
    // kSmallestZoom … kLargestFullScreenZoom.
    void SetFactor(int factor);
    QPoint Origin() const { return origin_; }
    // Where the picture's top-left corner lies in the client area, in its pixels.
    void SetOrigin(QPoint origin);
    QSize Scaled(QSize size) const { return size * factor_; }

private:
    struct Placed {
        QPointer<QWidget> widget;
        QRect place;
        int fontPixels = 0;  // 0: the font is not sized in pixels, left alone
        int bevel = 0;       // 0: no frame
    };
    Placed* Find(const QWidget* widget);
    bool IsPlaced(const QWidget* widget) const;
    void Apply(const Placed& placed) const;

    std::vector<Placed> placed_;
    int factor_ = 1;
    QPoint origin_;
};
