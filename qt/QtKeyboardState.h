#pragma once

#include <array>
#include <cstdint>

#include <QObject>

#include "shell/KeyboardState.h"

class QKeyEvent;
class QWidget;

// The Windows virtual-key code of a key event, for the keys a player can bind:
// letters, digits, Space, Enter (keypad Enter too), Shift, the arrows and the
// numeric keypad (digits and * + . - /, with Num Lock on or off). 0 for any other
// key. With Num Lock off the keypad sends Insert, End, Down, … with the keypad
// modifier: those are the keypad digits, not the arrows.
std::int32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// The asynchronous key state of one window: a key reads true when it is down now or
// was pressed since the previous query of that key (the query clears that latch).
// It watches the key events of every widget of the window, wherever the focus is,
// ignores auto-repeat, and lets every key go when the window loses the focus, so
// that nothing sticks.
class QtKeyboardState final : public QObject, public KeyboardState {
public:
    explicit QtKeyboardState(QWidget& window);
    ~QtKeyboardState() override;
    QtKeyboardState(const QtKeyboardState&) = delete;
    QtKeyboardState& operator=(const QtKeyboardState&) = delete;

    bool KeyHit(std::int32_t virtualKey) override;

    // Every key up, "pressed since" latches kept.
    void ReleaseAll();
    // Every key up and every "pressed since" latch cleared: the keys pressed until now
    // were meant for something else (watching a replay).
    void ForgetPresses();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToWindow(QObject* object) const;
    void Press(const QKeyEvent& event);
    void Release(const QKeyEvent& event);

    static constexpr std::size_t kKeys = 256;
    static constexpr std::size_t kScanCodes = 256;
    QWidget& window_;
    std::array<bool, kKeys> down_{};
    std::array<bool, kKeys> pressedSince_{};
    // The code each physical key went down as, so that its release lets go of the
    // same code even when Shift or Num Lock changed meanwhile (0 = up).
    std::array<std::int32_t, kScanCodes> downAs_{};
};
