#include "sdl/SdlJoystickDriver.h"

#include <algorithm>
#include <cstring>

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

void SdlJoystickDriver::Refresh()
{
    // Events are ignored, so this is what brings in new state and plugged pads.
    SDL_JoystickUpdate();
    bool vacant = false;
    for (Seat& seat : seats_) {
        if (seat.pad && SDL_JoystickGetAttached(seat.pad.get()) == SDL_FALSE)
            seat.pad.reset();
        vacant = vacant || !seat.pad;
    }
    if (vacant)
        SeatNewPads();
}

bool SdlJoystickDriver::Seated(int deviceIndex) const
{
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    return std::any_of(seats_.begin(), seats_.end(),
                       [instance](const Seat& seat) { return seat.pad && SDL_JoystickInstanceID(seat.pad.get()) == instance; });
}

namespace {

SdlJoystickDriver::PadIdentity IdentityOf(int deviceIndex)
{
    SdlJoystickDriver::PadIdentity identity;
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
    static_assert(sizeof guid.data == sizeof identity.guid);
    std::memcpy(identity.guid.data(), guid.data, sizeof guid.data);
    if (const char* path = SDL_JoystickPathForIndex(deviceIndex))
        identity.path = path;
    return identity;
}

}  // namespace

bool SdlJoystickDriver::Takes(const Seat& seat, const PadIdentity& pad, Match match) const
{
    switch (match) {
    case Match::SamePad: return seat.known && *seat.known == pad;
    case Match::SameMake: return seat.known && seat.known->SameMake(pad);
    case Match::AnyPad:
        // Not a pad that another free seat is waiting for.
        return std::none_of(seats_.begin(), seats_.end(), [&](const Seat& other) {
            return &other != &seat && !other.pad && other.known && other.known->SameMake(pad);
        });
    }
    return false;
}

// A free seat takes back its own pad first (the same make on the same port), then
// one of the same make on another port; only then a pad that no other free seat
// knows, in SDL's order.
void SdlJoystickDriver::SeatNewPads()
{
    for (const Match match : {Match::SamePad, Match::SameMake, Match::AnyPad}) {
        for (Seat& seat : seats_) {
            const int count = SDL_NumJoysticks();
            for (int index = 0; index < count && !seat.pad; ++index) {
                if (Seated(index))
                    continue;
                const PadIdentity pad = IdentityOf(index);
                if (!Takes(seat, pad, match))
                    continue;
                seat.pad.reset(SDL_JoystickOpen(index));
                if (seat.pad)
                    seat.known = pad;
            }
        }
    }
}

_SDL_Joystick* SdlJoystickDriver::Device(int device)
{
    if (!ready_ || device < 0 || device >= kDevices)
        return nullptr;
    Refresh();
    return seats_[static_cast<std::size_t>(device)].pad.get();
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
