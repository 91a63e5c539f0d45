#include "window/FullScreen.h"

#include <algorithm>

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "formats/IniFile.h"
#include "shell/Settings.h"

namespace {

constexpr const char* kFullScreenValue = "FullScreen";

// What the window shows besides the client area on a screen this wide: the menu bar,
// and a status bar while there is one.
int BarsHeight(QMainWindow& window, int width)
{
    const QMenuBar* menuBar = window.menuBar();
    int height = std::max(menuBar->heightForWidth(width), menuBar->sizeHint().height());
    const auto* status = window.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (status != nullptr && !status->isHidden())
        height += status->sizeHint().height();
    return height;
}

}  // namespace

FullScreenPlace PlaceFullScreen(QSize area, QSize largest, QSize picture)
{
    FullScreenPlace place;
    if (largest.width() > 0 && largest.height() > 0)
        place.factor = std::clamp(std::min(area.width() / largest.width(), area.height() / largest.height()),
                                  kSmallestZoom, kLargestFullScreenZoom);
    const QSize shown = picture * place.factor;
    place.origin = QPoint(std::max(0, (area.width() - shown.width()) / 2), std::max(0, (area.height() - shown.height()) / 2));
    return place;
}

std::optional<bool> LoadFullScreen(IniFile& settings)
{
    switch (settings.ReadInteger(kSection, kFullScreenValue, -1)) {
    case 0: return false;
    case 1: return true;
    default: return std::nullopt;
    }
}

void SaveFullScreen(IniFile& settings, bool fullScreen)
{
    settings.WriteInteger(kSection, kFullScreenValue, fullScreen ? 1 : 0);
}

void FullScreen::Enter()
{
    if (active_)
        return;
    QMainWindow& window = reach_.window;
    windowedFactor_ = reach_.zoom.Factor();
    windowedPlace_ = window.isVisible() ? std::optional<QPoint>(window.geometry().topLeft()) : std::nullopt;
    baseFontPixels_ = reach_.client.font().pixelSize() / std::max(1, reach_.zoom.Factor());
    active_ = true;
    // The window takes the screen's size: it is no longer held at its contents' size.
    window.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QPalette palette = reach_.client.palette();
    palette.setColor(QPalette::Window, Qt::black);
    reach_.client.setPalette(palette);
    reach_.client.setAutoFillBackground(true);
    window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    Fit();
}

void FullScreen::Leave()
{
    if (!active_)
        return;
    active_ = false;
    QMainWindow& window = reach_.window;
    window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
    reach_.client.setAutoFillBackground(false);
    reach_.zoom.SetOrigin(QPoint());
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    reach_.showAtZoom(windowedFactor_);
    // The place inside the frame: the frame comes back only as the window leaves full
    // screen, and the window is put where it was whatever the frame is by then.
    if (windowedPlace_)
        window.setGeometry(QRect(*windowedPlace_, window.size()));
}

void FullScreen::Fit()
{
    if (!active_)
        return;
    QMainWindow& window = reach_.window;
    const QScreen* display = window.screen();
    if (display == nullptr)
        return;
    // The menu bar stays at the top; the client area takes the rest of the screen.
    const QSize screen = display->geometry().size();
    const QSize area(screen.width(), screen.height() - BarsHeight(window, screen.width()));
    const FullScreenPlace place = PlaceFullScreen(area, reach_.largestPicture, reach_.picture());
    reach_.zoom.SetFactor(place.factor);
    reach_.zoom.SetOrigin(place.origin);
    QFont font = reach_.client.font();
    font.setPixelSize(baseFontPixels_ * place.factor);
    reach_.client.setFont(font);
    reach_.client.setFixedSize(area);
}
