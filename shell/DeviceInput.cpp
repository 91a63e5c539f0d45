#include "shell/DeviceInput.h"

#include "shell/Joystick.h"
#include "shell/KeyboardState.h"

TickInput ReadDevices(const InputNeeds& needs, KeyboardState& keyboard, JoystickDriver& joysticks,
                      KeyBindings& bindings)
{
    TickInput input;
    if (!needs.polls)
        return input;
    auto& pads = bindings.joystick;
    PollJoystick(joysticks, pads[0]);
    PollJoystick(joysticks, pads[1]);
    // Slots 0–5 are player 1's keys and joystick, 6–11 player 2's (in a one-player
    // match both sets drive the one board).
    for (int slot = 0; slot < kKeySlots; ++slot) {
        if ((needs.slotsRead >> slot & 1u) == 0)
            continue;
        const bool key = keyboard.SlotHit(slot, bindings.keyCode[static_cast<std::size_t>(slot)]);
        const JoystickBinding& pad = pads[static_cast<std::size_t>(slot / kActionsPerPlayer)];
        if (key || pad.Hit(slot % kActionsPerPlayer))
            input.Request(slot);
    }
    ClearJoystickActionHits(pads[0]);
    ClearJoystickActionHits(pads[1]);
    return input;
}
