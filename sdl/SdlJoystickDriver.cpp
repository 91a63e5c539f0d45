#include "sdl/SdlJoystickDriver.h"

#include <algorithm>

#include <SDL.h>

#include "sdl/SdlSystem.h"

namespace {

constexpr std::uint32_t kAxisMax = 65535;

// SDL's −32768 … 32767 as 0 … 65535, the centre at 32768.
std::uint32_t AxisValue(Sint16 value) { return static_cast<std::uint32_t>(static_cast<int>(value) + 32768); }

}  // namespace

void SdlJoystickDriver::JoystickClose::operator()(_SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }

SdlJoystickDriver::SdlJoystickDriver(const SdlSystem& system) : ready_(system.JoysticksReady()) {}

SdlJoystickDriver::~SdlJoystickDriver() = default;

_SDL_Joystick* SdlJoystickDriver::Device(int device)
{
    if (!ready_ || device < 0 || device >= kDevices)
        return nullptr;
    // Events are ignored, so this is what brings in new state and plugged devices.
    SDL_JoystickUpdate();
    auto& open = devices_[static_cast<std::size_t>(device)];
    if (open && SDL_JoystickGetAttached(open.get()) == SDL_FALSE)
        open.reset();
    if (!open && device < SDL_NumJoysticks())
        open.reset(SDL_JoystickOpen(device));
    return open.get();
}

bool SdlJoystickDriver::GetCaps(int device, JoystickCaps& caps)
{
    if (Device(device) == nullptr)
        return false;
    caps = JoystickCaps{0, kAxisMax, 0, kAxisMax};
    return true;
}

bool SdlJoystickDriver::GetPosition(int device, JoystickPosition& position)
{
    SDL_Joystick* joystick = Device(device);
    if (joystick == nullptr)
        return false;
    // A device without a second axis reads as centred on it (SDL gives 0).
    position.x = AxisValue(SDL_JoystickGetAxis(joystick, 0));
    position.y = AxisValue(SDL_JoystickGetAxis(joystick, 1));
    position.buttons = 0;
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), kButtons);
    for (int button = 0; button < buttons; ++button)
        if (SDL_JoystickGetButton(joystick, button) != 0)
            position.buttons |= 1u << button;
    return true;
}
