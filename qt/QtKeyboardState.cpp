/*
 * Turns Qt key events into Windows virtual-key codes and keeps one window's key state for polling.
 * One event filter on the whole application sees each key event before its target does. A press
 * typed into the window sets the key's down_ flag and its pressedSince_ latch, and records the
 * code under the physical key's scan code in downAs_. A release clears the code that key went down
 * as. Losing activation or hiding lets every key go. KeyHit reports a key that is down or latched,
 * then clears the latch, so a tap between two polls still shows once.
 */
#include "qt/QtKeyboardState.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "shell/KeyBindings.h"

namespace {

// Keypad keys by what they send with Num Lock off.
std::int32_t KeypadNavigationKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Insert: return vk::Numpad0;
    // Numpad0 + n is keypad digit n: End, which is keypad 1 with Num Lock off, gives Numpad0 + 1.
    case Qt::Key_End: return vk::Numpad0 + 1;
    case Qt::Key_Down: return vk::Numpad0 + 2;
    case Qt::Key_PageDown: return vk::Numpad0 + 3;
    case Qt::Key_Left: return vk::Numpad0 + 4;
    case Qt::Key_Clear: return vk::Numpad0 + 5;
    case Qt::Key_Right: return vk::Numpad0 + 6;
    case Qt::Key_Home: return vk::Numpad0 + 7;
    case Qt::Key_Up: return vk::Numpad0 + 8;
    case Qt::Key_PageUp: return vk::Numpad0 + 9;
    case Qt::Key_Delete: return vk::Decimal;
    default: return 0;
    }
}

std::int32_t KeypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return vk::Numpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal;  // the keypad's decimal key in some layouts
    case Qt::Key_Slash: return vk::Divide;
    case Qt::Key_Enter:
    case Qt::Key_Return: return vk::Return;
    default: return KeypadNavigationKey(qtKey);
    }
}

}  // namespace

std::int32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys are mapped first, so Left with the keypad modifier is keypad 4, not the arrow.
    if (modifiers.testFlag(Qt::KeypadModifier))
        return KeypadKey(qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x30 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    default: return 0;
    }
}

QtKeyboardState::QtKeyboardState(QWidget& window) : window_(window)
{
    // Installed on the application, so events for every widget, wherever the focus is, pass
    // through eventFilter.
    QApplication::instance()->installEventFilter(this);
}

QtKeyboardState::~QtKeyboardState()
{
    // When the application is already gone, instance() is null and there is no filter left to
    // remove.
    if (QCoreApplication* application = QApplication::instance())
        application->removeEventFilter(this);
}

bool QtKeyboardState::KeyHit(std::int32_t virtualKey)
{
    // 0 stands for an unmapped key, and codes of 256 and up lie outside the arrays; both read as
    // up.
    if (virtualKey <= 0 || virtualKey >= static_cast<std::int32_t>(kKeys))
        return false;
    const auto key = static_cast<std::size_t>(virtualKey);
    const bool state = down_[key] || pressedSince_[key];
    // Reading clears the latch, so a key pressed and let go between two polls reads true exactly
    // once.
    pressedSince_[key] = false;
    return state;
}

void QtKeyboardState::ReleaseAll()
{
    down_.fill(false);
    downAs_.fill(0);
}

void QtKeyboardState::ForgetPresses()
{
    ReleaseAll();
    pressedSince_.fill(false);
}

bool QtKeyboardState::BelongsToWindow(QObject* object) const
{
    // window() is the top-level widget, so keys typed into any child of the window count too.
    return object->isWidgetType() && static_cast<QWidget*>(object)->window() == &window_;
}

bool QtKeyboardState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only keys typed into this window count; a key let go anywhere is up.
        if (BelongsToWindow(watched))
            Press(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        Release(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // Only the window itself counts here; a child widget hiding leaves the keys alone.
        if (watched == &window_)
            ReleaseAll();
        break;
    case QEvent::ApplicationDeactivate:
        ReleaseAll();
        break;
    default:
        break;
    }
    // Returning false lets every event go on to its target unchanged.
    return false;
}

namespace {

// Shift turns the digit row into punctuation ("1" into "!" and so on, depending on
// the layout); the key is still the digit. X servers and Wayland number the keys
// "1" … "9", "0" as 10 … 19.
std::int32_t ShiftedDigitKey(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    if (!event.modifiers().testFlag(Qt::ShiftModifier) || scanCode < 10 || scanCode > 19)
        return 0;
    // Scan code 10 gives '1' (0x31), 18 gives '9' (0x39), and 19 gives '0' (0x30).
    return scanCode == 19 ? 0x30 : static_cast<std::int32_t>(0x31 + (scanCode - 10));
}

}  // namespace

void QtKeyboardState::Press(const QKeyEvent& event)
{
    // An auto-repeated press would set the latch again while the key is held.
    if (event.isAutoRepeat())
        return;
    std::int32_t code = VirtualKeyOf(event.key(), event.modifiers());
    if (code == 0)
        code = ShiftedDigitKey(event);
    if (code <= 0 || code >= static_cast<std::int32_t>(kKeys))
        return;
    down_[static_cast<std::size_t>(code)] = true;
    pressedSince_[static_cast<std::size_t>(code)] = true;
    const quint32 scanCode = event.nativeScanCode();
    // With scan code 0 nothing is recorded, so the release falls back to the code of its own
    // event.
    if (scanCode != 0 && scanCode < kScanCodes)
        downAs_[scanCode] = code;
}

void QtKeyboardState::Release(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    std::int32_t code = VirtualKeyOf(event.key(), event.modifiers());
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode != 0 && scanCode < kScanCodes) {
        // A '1' that went down before Shift and comes up as '!' still lets go of 0x31, the code it
        // went down as.
        if (downAs_[scanCode] != 0)
            code = downAs_[scanCode];
        downAs_[scanCode] = 0;
    }
    if (code <= 0 || code >= static_cast<std::int32_t>(kKeys))
        return;
    // The other Shift key, for one, may still hold the same code down.
    down_[static_cast<std::size_t>(code)] = std::find(downAs_.begin(), downAs_.end(), code) != downAs_.end();
}
