/*
 * Watches the whole application's input and, once the window has been left alone for the wait (a
 * minute unless set), asks ComputerWatch for a demo at random strengths. SetEnabled installs or
 * removes the event filter. eventFilter restarts the single-shot wait_ on each input and ends a
 * demo that is showing. ModeChanged brings showing_ in line with ReplayWatch, then starts or stops
 * the wait according to idle(). Begin checks again that the window is truly left alone, since
 * anything may have changed during the wait.
 */
#include "window/IdleDemo.h"

#include <random>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "formats/IniFile.h"
#include "shell/Settings.h"
#include "window/ComputerWatch.h"
#include "window/ReplayWatch.h"

namespace {

constexpr const char* kIdleDemoValue = "IdleDemo";
constexpr std::chrono::minutes kDefaultWait{1};
// The weakest computer makes a dull demo.
constexpr int kWeakestShown = 2;

// What counts as somebody at the game.
bool IsInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

}  // namespace

IdleDemo::IdleDemo(Reach reach) : reach_(reach)
{
    wait_.setSingleShot(true);
    wait_.setInterval(kDefaultWait);
    // Once a minute at most: exact, so that every key starts the whole wait again.
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, [this] { Begin(); });
}

IdleDemo::~IdleDemo()
{
    // Removed only if it was installed.
    if (enabled_)
        qApp->removeEventFilter(this);
}

void IdleDemo::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    if (!enabled && showing_)
        reach_.watch.Stop();
    ModeChanged();
}

void IdleDemo::ModeChanged()
{
    // The demo may have ended without this class, for instance when its replay was left; showing_
    // is cleared before deciding about the wait.
    if (showing_ && !reach_.watch.Watching())
        showing_ = false;
    if (enabled_ && !showing_ && reach_.idle()) {
        // A running wait is not restarted, so repeated mode changes while idle do not push the
        // demo back; only input does.
        if (!wait_.isActive())
            wait_.start();
    } else {
        wait_.stop();
    }
}

bool IdleDemo::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsInput(*event))
        return QObject::eventFilter(watched, event);
    if (showing_) {
        // The key or click that ends a demo does nothing else.
        reach_.watch.Stop();
        showing_ = false;
        ModeChanged();
        return true;
    }
    // Input restarts the wait only while it runs; outside idle the timer stays stopped.
    if (wait_.isActive())
        wait_.start();
    return QObject::eventFilter(watched, event);
}

void IdleDemo::Begin()
{
    QWidget& window = reach_.window;
    const bool leftAlone = window.isVisible() && !window.isMinimized() && window.isActiveWindow() &&
                           !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    // Each failed check goes back to ModeChanged, which waits again if still idle and stops
    // otherwise.
    if (!enabled_ || !leftAlone || !reach_.idle() || reach_.computer.Playing()) {
        ModeChanged();
        return;
    }
    std::pair<int, int> strengths;
    if (strengthsForTest) {
        strengths = *strengthsForTest;
    } else {
        std::random_device seed;
        std::uniform_int_distribution<int> pick(kWeakestShown, kStrongestOpponent);
        // Each board draws its own strength, from kWeakestShown to kStrongestOpponent inclusive.
        strengths = {pick(seed), pick(seed)};
    }
    // PlayDemo returns only once the match is played; it gives false when the demo was stopped or
    // not started, so showing_ turns true only for a demo actually being watched.
    showing_ = reach_.computer.PlayDemo(strengths.first, strengths.second);
    ModeChanged();
}

std::optional<bool> LoadIdleDemo(IniFile& settings)
{
    switch (settings.ReadInteger(kSection, kIdleDemoValue, -1)) {
    case 0: return false;
    case 1: return true;
    default: return std::nullopt;
    }
}

void SaveIdleDemo(IniFile& settings, bool enabled) { settings.WriteInteger(kSection, kIdleDemoValue, enabled ? 1 : 0); }
