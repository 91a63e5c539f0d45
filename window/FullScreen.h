#pragma once

#include <functional>
#include <utility>
#include <optional>

#include <QPoint>
#include <QSize>

#include "window/ClientZoom.h"

class IniFile;
class QMainWindow;
class QWidget;

// Where the window's picture lies on a full screen: the factor it is shown at and the
// place of its top-left corner in the area below the menu bar.
struct FullScreenPlace {
    int factor = 1;
    QPoint origin;

    bool operator==(const FullScreenPlace&) const = default;
};

// The largest whole factor (1 … kLargestFullScreenZoom) at which `largest`, the widest
// picture the window shows, fits into `area`, and `picture`, the one shown now, centred
// in `area` at that factor. A picture larger than the area keeps its top-left corner in
// view. Sizes in the window's pixels at ×1.
FullScreenPlace PlaceFullScreen(QSize area, QSize largest, QSize picture);

// The value "FullScreen" in the settings, 1 or 0; nothing when none is stored or it
// holds anything else.
std::optional<bool> LoadFullScreen(IniFile& settings);
void SaveFullScreen(IniFile& settings, bool fullScreen);

// The main window on the whole screen: its menu bar at the top, the client area below on
// black, with the picture at the largest whole factor that fits, enlarged as the zoom
// enlarges it. Leaving puts the window back at the factor and place it had.
class FullScreen {
public:
    struct Reach {
        QMainWindow& window;
        // The client area and the zoom that places its widgets.
        QWidget& client;
        ClientZoom& zoom;
        // The widest picture the window shows, and the one it shows now (at ×1).
        QSize largestPicture;
        std::function<QSize()> picture;
        // Shows the window again at a zoom factor, as the zoom entries do.
        std::function<void(int factor)> showAtZoom;
    };

    explicit FullScreen(Reach reach) : reach_(std::move(reach)) {}

    bool Active() const { return active_; }
    // Takes the whole screen the window is on (or will be shown on).
    void Enter();
    // Back to the window as it was before.
    void Leave();
    // Places the picture anew: for the screen the window is on now, and the picture
    // shown now. Nothing outside full screen.
    void Fit();

private:
    Reach reach_;
    bool active_ = false;
    int windowedFactor_ = 1;
    // Where the window's inside was; nothing when it had not been shown yet.
    std::optional<QPoint> windowedPlace_;
    int baseFontPixels_ = 0;
};
