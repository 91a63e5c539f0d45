#include "shell/Joystick.h"

namespace {

// Mask of button n (1–16) in the button state; 0 for "no button" or a number
// outside the lists, which then never raises its hit.
std::uint32_t ButtonMask(std::int32_t button)
{
    if (button < 1 || button > 16)
        return 0;
    return 1u << (button - 1);
}

// A button raises its hit once per press: the latch is set while the button is up.
void PollButton(std::int32_t button, std::uint32_t state, bool& armed, bool& hit)
{
    const std::uint32_t mask = ButtonMask(button);
    if (mask == 0)
        return;
    if ((state & mask) == 0)
        armed = true;
    else if (armed) {
        hit = true;
        armed = false;
    }
}

// A stick held to one side hits at once, then after four quiet polls on every poll.
void PollDirection(bool pushed, std::int32_t& repeat, bool& hit)
{
    if (!pushed) {
        repeat = 0;
        return;
    }
    if (repeat == 0 || repeat > 4)
        hit = true;
    ++repeat;
}

}  // namespace

bool QueryJoystick(JoystickDriver& driver, JoystickBinding& binding, int device)
{
    binding.deviceId = device;
    JoystickCaps caps;
    if (!driver.GetCaps(device, caps))
        return false;
    binding.xMin = caps.xMin;
    binding.xMax = caps.xMax;
    binding.yMin = caps.yMin;
    binding.yMax = caps.yMax;
    binding.xCenter = (caps.xMin + caps.xMax) >> 1;
    binding.yCenter = (caps.yMin + caps.yMax) >> 1;
    return true;
}

void PollJoystick(JoystickDriver& driver, JoystickBinding& binding)
{
    JoystickPosition position;
    if (!binding.enabled || !driver.GetPosition(binding.deviceId, position)) {
        ClearJoystickHits(binding);
        return;
    }
    const bool left = position.x < binding.xCenter / 2;
    const bool right = static_cast<double>(position.x) > 1.5 * static_cast<double>(binding.xCenter);
    const bool down = static_cast<double>(position.y) > 1.5 * static_cast<double>(binding.yCenter);
    PollDirection(left, binding.leftRepeat, binding.moveLeftHit);
    PollDirection(right, binding.rightRepeat, binding.moveRightHit);
    if (down)
        binding.dropHit = true;
    PollButton(binding.turnLeftButton, position.buttons, binding.turnLeftArmed, binding.turnLeftHit);
    PollButton(binding.turnRightButton, position.buttons, binding.turnRightArmed, binding.turnRightHit);
    PollButton(binding.quickTurnButton, position.buttons, binding.quickTurnArmed, binding.quickTurnHit);
    PollButton(binding.pauseButton, position.buttons, binding.pauseArmed, binding.pauseHit);
}

void ClearJoystickHits(JoystickBinding& binding)
{
    ClearJoystickActionHits(binding);
    binding.pauseHit = false;
}

void ClearJoystickActionHits(JoystickBinding& binding)
{
    binding.turnLeftHit = binding.turnRightHit = binding.quickTurnHit = false;
    binding.moveLeftHit = binding.moveRightHit = binding.dropHit = false;
}
