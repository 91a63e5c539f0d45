#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/KeySlots.h"


// One player's joystick: calibration, the buttons chosen for the actions and the
// per-poll hit flags that the game consumes.
struct JoystickBinding {
    std::uint32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::uint32_t xCenter = 0, yCenter = 0;
    bool enabled = false;
    std::int32_t deviceId = -1;
    bool turnLeftHit = false, turnRightHit = false, quickTurnHit = false;
    bool moveLeftHit = false, moveRightHit = false, dropHit = false;
    bool exButtons = false;
    bool pauseHit = false;
    bool turnLeftArmed = false, turnRightArmed = false, quickTurnArmed = false, pauseArmed = false;
    std::int32_t leftRepeat = 0, rightRepeat = 0;
    std::int32_t pauseButton = 0;      // 0 = none, n = button n (1–16)
    std::int32_t turnLeftButton = 1;
    std::int32_t turnRightButton = 2;
    std::int32_t quickTurnButton = 3;

    // The hit flag that requests an action (slot within the player, 0–5).
    bool Hit(int action) const;
};

// Which key and which joystick input performs each action.
struct KeyBindings {
    std::array<std::int32_t, kKeySlots> keyItem{};  // row of KeyNameTable per slot, -1 = none
    std::array<std::int32_t, kKeySlots> keyCode{};  // virtual-key code per slot, 0 = no key
    std::array<JoystickBinding, 2> joystick{};      // player 1 on device 0, player 2 on device 1

    KeyBindings();
    // keyCode := keyCodeOf(keyItem) for every slot.
    void DeriveKeyCodes();
};

// The selectable keys: display name (UTF-8) and Windows virtual-key code.
struct KeyName {
    std::string_view name;
    std::int32_t code;
};
constexpr int kKeyNameCount = 58;
extern const std::array<KeyName, kKeyNameCount> KeyNameTable;

// Virtual-key code of a KeyNameTable row; 0 (no key) for a row outside the table.
std::int32_t keyCodeOf(std::int32_t row);

// Preset key sets: list name and six KeyNameTable rows in slot order.
struct KeyTemplate {
    std::string_view name;
    std::array<std::int32_t, kActionsPerPlayer> rows;
};
constexpr int kKeyTemplateCount = 3;
extern const std::array<KeyTemplate, kKeyTemplateCount> KeyTemplates;

// Joystick button lists: "None", "Button 1" … "Button 4", and with the extended
// buttons also "Button 5" … "Button 16". The position equals the button number.
constexpr int kBaseButtonRows = 5;
constexpr int kExtendedButtonRows = 17;

// Windows virtual-key codes used by the key table and the keyboard layer.
namespace vk {
constexpr std::int32_t Return = 0x0D, Shift = 0x10, Space = 0x20;
constexpr std::int32_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr std::int32_t Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E,
                       Divide = 0x6F;
}  // namespace vk
