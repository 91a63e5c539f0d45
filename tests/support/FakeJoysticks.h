#pragma once

#include <vector>

#include "shell/Joystick.h"

// Joysticks for tests: the first `connected` devices answer, each a full-range stick at
// `position` (buttons included); every device asked for its calibration is noted.
class FakeJoysticks final : public JoystickDriver {
public:
    explicit FakeJoysticks(int connectedDevices = 1) : connected(connectedDevices) {}

    bool GetCaps(int device, JoystickCaps& caps) override
    {
        queried.push_back(device);
        if (!Answers(device))
            return false;
        caps = JoystickCaps{0, 65535, 0, 65535};
        return true;
    }
    bool GetPosition(int device, JoystickPosition& out) override
    {
        if (!Answers(device))
            return false;
        out = position;
        return true;
    }

    int connected;
    JoystickPosition position{32767, 32767, 0};  // centred, no button down
    std::vector<int> queried;

private:
    bool Answers(int device) const { return device >= 0 && device < connected; }
};
