#pragma once

#include <cstdint>

#include "shell/KeyBindings.h"

// What a joystick driver reports: axis ranges, and a position with a 16-bit button
// state (bit n − 1 = button n).
struct JoystickCaps {
    std::uint32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
struct JoystickPosition {
    std::uint32_t x = 0, y = 0;
    std::uint32_t buttons = 0;
};

class JoystickDriver {
public:
    virtual ~JoystickDriver() = default;
    // False when the device does not answer (missing or unplugged).
    virtual bool GetCaps(int device, JoystickCaps& caps) = 0;
    virtual bool GetPosition(int device, JoystickPosition& position) = 0;
};

// A driver without devices.
class NoJoysticks final : public JoystickDriver {
public:
    bool GetCaps(int, JoystickCaps&) override { return false; }
    bool GetPosition(int, JoystickPosition&) override { return false; }
};

// Records the device number and, when it answers, its calibration. True on success.
bool QueryJoystick(JoystickDriver& driver, JoystickBinding& binding, int device);
// Reads position and buttons once and raises the hit flags.
void PollJoystick(JoystickDriver& driver, JoystickBinding& binding);
// Clears the six action hits and the pause hit; latches and repeat counters stay.
void ClearJoystickHits(JoystickBinding& binding);
// The game tick's clear: the six action hits only. A pause press that the tick's poll
// saw first stays for the joystick timer, which pauses and then clears it.
void ClearJoystickActionHits(JoystickBinding& binding);
