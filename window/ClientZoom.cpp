/*
 * Shows the main window's client area enlarged by a whole factor. ClientZoom keeps the ×1
 * geometry, pixel font size and frame line width of each widget it is given. Apply writes them
 * back at the current factor and origin whenever a place, the factor or the origin changes.
 * ImageView shows one picture: Apply hands it the factor, and it repaints only the rectangles its
 * ZoomedPicture reports.
 */
#include "window/ClientZoom.h"

#include <algorithm>

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

int DefaultZoom(int screenWidth) { return screenWidth >= kWideScreenWidth ? 2 : 1; }

int LargestZoomThatFits(QSize client, QSize frame, QSize available)
{
    // Factors are tried from the largest down, and the first that fits in both width and height
    // wins. kSmallestZoom is returned without any check.
    for (int factor = kLargestZoom; factor > kSmallestZoom; --factor) {
        const QSize needed = client * factor + frame;
        if (needed.width() <= available.width() && needed.height() <= available.height())
            return factor;
    }
    return kSmallestZoom;
}

ImageView::ImageView(QWidget* parent, const QImage& image) : QWidget(parent), picture_(image)
{
    // Tells Qt that paintEvent covers its area itself, so the background is not erased before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::SetZoom(int factor)
{
    // Apply calls this on every move and origin change, and returning early on an unchanged factor
    // spares a repaint of the whole view.
    if (factor == picture_.Factor())
        return;
    picture_.SetFactor(factor);
    update();
}

void ImageView::ShowChanged(const QRect& area) { update(picture_.Refresh(area)); }

void ImageView::ShowAll() { update(picture_.RefreshAll()); }

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    picture_.Paint(painter, event->rect());
}

ClientZoom::Placed* ClientZoom::Find(const QWidget* widget)
{
    const auto found =
        std::find_if(placed_.begin(), placed_.end(), [widget](const Placed& placed) { return placed.widget == widget; });
    return found == placed_.end() ? nullptr : &*found;
}

bool ClientZoom::IsPlaced(const QWidget* widget) const
{
    // A null parent gives false, so a top-level widget still takes the origin.
    return widget != nullptr && std::any_of(placed_.begin(), placed_.end(),
                                            [widget](const Placed& placed) { return placed.widget == widget; });
}

void ClientZoom::Add(QWidget* widget)
{
    // A second Add of the same widget would record its already enlarged values as ×1, so it is
    // ignored.
    if (widget == nullptr || Find(widget) != nullptr)
        return;
    Placed placed{widget, widget->geometry()};
    if (widget->testAttribute(Qt::WA_SetFont))
        placed.fontPixels = std::max(widget->font().pixelSize(), 0);
    if (const auto* frame = qobject_cast<const QFrame*>(widget); frame != nullptr && frame->frameShape() != QFrame::NoFrame)
        placed.bevel = frame->lineWidth();
    placed_.push_back(placed);
    Apply(placed_.back());
}

void ClientZoom::Move(QWidget* widget, QPoint place)
{
    if (Placed* placed = Find(widget)) {
        placed->place.moveTopLeft(place);
        Apply(*placed);
    }
}

void ClientZoom::SetGeometry(QWidget* widget, const QRect& place)
{
    if (Placed* placed = Find(widget)) {
        placed->place = place;
        Apply(*placed);
    }
}

void ClientZoom::SetFactor(int factor)
{
    // For example, 0 becomes kSmallestZoom and 12 becomes 8.
    factor_ = std::clamp(factor, kSmallestZoom, kLargestFullScreenZoom);
    for (const Placed& placed : placed_)
        Apply(placed);
}

void ClientZoom::SetOrigin(QPoint origin)
{
    origin_ = origin;
    for (const Placed& placed : placed_)
        Apply(placed);
}

void ClientZoom::Apply(const Placed& placed) const
{
    QWidget* widget = placed.widget;
    if (widget == nullptr)
        return;
    // Only the client area's own widgets move with the origin: the others lie in them.
    const QPoint origin = IsPlaced(widget->parentWidget()) ? QPoint() : origin_;
    // With place (10, 20, 50×30), factor 2 and origin (100, 0), the geometry is (120, 40, 100×60).
    widget->setGeometry(QRect(origin + placed.place.topLeft() * factor_, placed.place.size() * factor_));
    if (placed.fontPixels > 0) {
        QFont font = widget->font();
        // The size comes from the ×1 value, not the current font, so repeated Apply calls do not
        // compound. The same holds for the bevel.
        font.setPixelSize(placed.fontPixels * factor_);
        widget->setFont(font);
    }
    if (placed.bevel > 0)
        if (auto* frame = qobject_cast<QFrame*>(widget))
            frame->setLineWidth(placed.bevel * factor_);
    if (auto* view = dynamic_cast<ImageView*>(widget); view != nullptr)
        view->SetZoom(factor_);
}
