#pragma once

#include <array>
#include <memory>

#include "core/Joystick.h"

struct _SDL_Joystick;
class SdlSystem;

// The two joystick devices of the game on SDL: device 0 is SDL's first joystick and
// device 1 its second. A device is opened the first time it is asked for and closed
// when it has been unplugged; a missing device does not answer. SDL's axes
// (−32768 … 32767) are reported as 0 … 65535, and buttons 1 … 16 as bits 0 … 15.
// Destroy it before the SdlSystem it was made with.
class SdlJoystickDriver final : public JoystickDriver {
public:
    explicit SdlJoystickDriver(const SdlSystem& system);
    ~SdlJoystickDriver() override;
    SdlJoystickDriver(const SdlJoystickDriver&) = delete;
    SdlJoystickDriver& operator=(const SdlJoystickDriver&) = delete;

    bool GetCaps(int device, JoystickCaps& caps) override;
    bool GetPosition(int device, JoystickPosition& position) override;

    static constexpr int kDevices = 2;
    static constexpr int kButtons = 16;

private:
    struct JoystickClose {
        void operator()(_SDL_Joystick* joystick) const;
    };
    // The open device, after fresh state has been read; nullptr when it is missing.
    _SDL_Joystick* Device(int device);

    bool ready_;
    std::array<std::unique_ptr<_SDL_Joystick, JoystickClose>, kDevices> devices_;
};
