#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "runner/SimRunner.h"

class QTimer;

// Watching a replay in the main window. The replay runs on game objects of its own
// (a runner with its own records, boards and generator) that draw into the window's
// boards and labels and play through its sound; the live game, the settings, the high
// scores and the wins stay untouched. Keys while watching: 1, 2, 4 the speed, F9 pause
// and resume, Esc or F2 the end.
class ReplayWatch final : public QObject {
public:
    // What the window does around a replay: hand its boards, labels and sound over
    // (stopping its own game and menus) and take them back as they were.
    struct Stage {
        SimRunner::ShownOn shown;
        std::function<void()> handOver;
        std::function<void()> takeBack;
        std::function<void(const QString& caption)> showCaption;
    };

    explicit ReplayWatch(Stage stage);
    ~ReplayWatch() override;
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;

    // Checks a replay and starts watching it. False, with the reason (Japanese, naming
    // `name`), when it cannot be watched; nothing has changed then. The check runs on a
    // worker thread and keeps nothing of the replay's output; while a long one runs, the
    // window goes on drawing and answering the desktop (the player's input waits).
    // `title` names what is watched in the caption ("リプレイ" when empty).
    bool Start(const std::string& text, const QString& name, QString& error, const QString& title = {});
    // True while a replay is being checked (a second Start is refused meanwhile).
    bool Checking() const { return checking_; }

    bool Watching() const { return runner_ != nullptr; }
    // A key pressed while watching; true when it was one of the watching keys.
    bool KeyPressed(int qtKey);
    // Ends watching and gives the window back.
    void Stop();

    int Speed() const { return speed_; }
    // Shows the play at ×1, ×2 or ×4 from now on (as the keys 1, 2, 4 do); other values
    // change nothing.
    void SetSpeed(int speed);
    bool Paused() const { return paused_; }
    // The ticks of play shown so far.
    std::int64_t TicksShown() const { return ticksShown_; }

    // Called after each tick of play shown (for tests).
    std::function<void()> onTick;
    // How long the last picture stays before the window is given back.
    static constexpr int kLingerMilliseconds = 2000;

private:
    // Runs the replay's lines up to its next tick line, when no tick is left of the
    // current one.
    void RunUpToATick();
    // Runs the check of a replay on a worker thread and waits for it.
    SimRunner::Outcome Check(const std::string& text);
    // Runs the replay up to and including its next tick of play.
    void Step();
    void ShowCaption();
    void ApplySpeed();

    Stage stage_;
    std::unique_ptr<SimRunner> runner_;
    // The replay being watched, read a line at a time.
    std::string text_;
    std::unique_ptr<TextBuffer> buffer_;
    std::unique_ptr<ScriptLines> lines_;
    long lineNumber_ = 0;
    bool checking_ = false;
    std::int64_t ticksLeft_ = 0;  // of the current tick line
    std::vector<int> slots_;
    std::int64_t ticksShown_ = 0;
    int speed_ = 1;
    bool paused_ = false;
    bool finished_ = false;
    QString title_;
    QTimer* timer_ = nullptr;
    QTimer* linger_ = nullptr;
};
