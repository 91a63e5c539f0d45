/*
 * Holds the selectable-key table, the preset key sets and the mapping from chosen table rows to
 * virtual-key codes. ReadDevices reads the derived codes and the joystick hit flags for each slot.
 */
#include "shell/KeyBindings.h"

// The position in this list is the row that keyItem and the templates store, so reordering entries
// changes saved bindings. There are exactly kKeyNameCount (58) entries. Letters and digits use
// their character code, which is their Windows virtual-key code.
const std::array<KeyName, kKeyNameCount> KeyNameTable{{
    {"Space", vk::Space}, {"Enter", vk::Return}, {"Shift", vk::Shift},
    {"↑", vk::Up}, {"↓", vk::Down}, {"←", vk::Left}, {"→", vk::Right},
    {"NUM 0", 0x60}, {"NUM 1", 0x61}, {"NUM 2", 0x62}, {"NUM 3", 0x63}, {"NUM 4", 0x64},
    {"NUM 5", 0x65}, {"NUM 6", 0x66}, {"NUM 7", 0x67}, {"NUM 8", 0x68}, {"NUM 9", 0x69},
    {"NUM *", vk::Multiply}, {"NUM +", vk::Add}, {"NUM .", vk::Decimal}, {"NUM -", vk::Subtract},
    {"NUM /", vk::Divide},
    {"A", 'A'}, {"B", 'B'}, {"C", 'C'}, {"D", 'D'}, {"E", 'E'}, {"F", 'F'}, {"G", 'G'},
    {"H", 'H'}, {"I", 'I'}, {"J", 'J'}, {"K", 'K'}, {"L", 'L'}, {"M", 'M'}, {"N", 'N'},
    {"O", 'O'}, {"P", 'P'}, {"Q", 'Q'}, {"R", 'R'}, {"S", 'S'}, {"T", 'T'}, {"U", 'U'},
    {"V", 'V'}, {"W", 'W'}, {"X", 'X'}, {"Y", 'Y'}, {"Z", 'Z'},
    {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'}, {"6", '6'}, {"7", '7'},
    {"8", '8'}, {"9", '9'}, {"0", '0'},
}};

// Each preset lists six KeyNameTable rows, one per action slot in slot order.
const std::array<KeyTemplate, kKeyTemplateCount> KeyTemplates{{
    {"1Pデフォルト", {40, 25, 45, 28, 29, 23}},
    {"2Pデフォルト", {5, 6, 4, 9, 10, 13}},
    {"ノート用", {31, 32, 34, 47, 45, 40}},
}};

std::int32_t keyCodeOf(std::int32_t row)
{
    // Covers -1 ("none") and any stale or out-of-range row, which then read as no key.
    if (row < 0 || row >= kKeyNameCount)
        return 0;
    return KeyNameTable[static_cast<std::size_t>(row)].code;
}

bool JoystickBinding::Hit(int action) const
{
    // The action is the slot within the player (slot % kActionsPerPlayer). The pause hit is not
    // among these, so it never requests a slot.
    switch (action) {
    case MoveLeft: return moveLeftHit;
    case MoveRight: return moveRightHit;
    case Drop: return dropHit;
    case TurnLeft: return turnLeftHit;
    case TurnRight: return turnRightHit;
    case QuickTurn: return quickTurnHit;
    default: return false;
    }
}

KeyBindings::KeyBindings()
{
    // A fresh binding has no key in any slot.
    keyItem.fill(-1);
    keyCode.fill(0);
}

// Call this after any change to keyItem, because ticks read only keyCode.
void KeyBindings::DeriveKeyCodes()
{
    for (int slot = 0; slot < kKeySlots; ++slot)
        keyCode[static_cast<std::size_t>(slot)] = keyCodeOf(keyItem[static_cast<std::size_t>(slot)]);
}
