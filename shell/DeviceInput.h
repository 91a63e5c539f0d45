#pragma once

#include "rules/TickInput.h"
#include "shell/KeyBindings.h"

class KeyboardState;
class JoystickDriver;

// Reads the person's devices for a tick, exactly as the tick needs them: the joysticks
// are polled, the needed slots' keys are asked in slot order (asking a key clears its
// "pressed since" latch, so only the keys read are asked), a slot is requested when its
// key is down or its joystick hit, and then both joysticks' action hits are spent.
TickInput ReadDevices(const InputNeeds& needs, KeyboardState& keyboard, JoystickDriver& joysticks,
                      KeyBindings& bindings);
