#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

class ComputerWatch;
class IniFile;
class QWidget;
class ReplayWatch;

// "待機中にデモ": with the entry ticked, the window left alone for a minute — in front,
// nothing running, no dialog or menu open, no key or click — shows the computer playing
// against itself, as 観戦 does, until a key or a click ends it (that key does nothing
// else). Then the wait begins again. A demo keeps no replay and touches no high score,
// win count or setting. Off until chosen.
class IdleDemo final : public QObject {
public:
    struct Reach {
        QWidget& window;
        ComputerWatch& computer;
        ReplayWatch& watch;
        // The window's own game is idle and nothing else borrows the window.
        std::function<bool()> idle;
    };

    explicit IdleDemo(Reach reach);
    ~IdleDemo() override;
    IdleDemo(const IdleDemo&) = delete;
    IdleDemo& operator=(const IdleDemo&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // The window's mode changed: idle again starts the wait, anything else ends it.
    void ModeChanged();
    // A demo is being shown.
    bool Showing() const { return showing_; }
    bool Waiting() const { return wait_.isActive(); }
    int RemainingForTest() const { return wait_.remainingTime(); }

    // How long the window must be left alone (tests shorten it).
    void SetWait(std::chrono::milliseconds wait) { wait_.setInterval(wait); }
    // The strengths of the two boards of the next demo (normal to strongest, by chance
    // unless a test sets them).
    std::optional<std::pair<int, int>> strengthsForTest;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Begin();

    Reach reach_;
    QTimer wait_;
    bool enabled_ = false;
    bool showing_ = false;
};

// The value "IdleDemo" in the settings, 1 or 0; nothing when none is stored or it holds
// anything else.
std::optional<bool> LoadIdleDemo(IniFile& settings);
void SaveIdleDemo(IniFile& settings, bool enabled);
