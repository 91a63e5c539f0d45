#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/Joystick.h"

struct _SDL_Joystick;
class SdlSystem;

// The two joystick devices of the game on SDL: device 0 is player 1's pad, device 1
// player 2's. At start the first pad SDL lists becomes device 0 and the second one
// device 1. Each device keeps its pad across hot-plugging: pulled out, it does not
// answer (reads as no input) until that same pad (the same make and port) is plugged
// in again; the other device never takes it over. A pad that neither device knows
// goes to the first device that has none. SDL's axes (−32768 … 32767) are reported as
// 0 … 65535, and buttons 1 … 16 as bits 0 … 15.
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

    // Which pad it is, as SDL tells it apart across plug-ins: its GUID (bus, make,
    // model) and its place in the system (empty where SDL knows none).
    struct PadIdentity {
        std::array<std::uint8_t, 16> guid{};
        std::string path;
        bool SameMake(const PadIdentity& other) const { return guid == other.guid; }
        bool operator==(const PadIdentity& other) const = default;
    };

private:
    struct JoystickClose {
        void operator()(_SDL_Joystick* joystick) const;
    };
    struct Seat {
        std::unique_ptr<_SDL_Joystick, JoystickClose> pad;  // open while plugged in
        std::optional<PadIdentity> known;                   // the pad it had last
    };
    enum class Match { SamePad, SameMake, AnyPad };

    // Reads fresh state, lets go of pads pulled out and seats the pads plugged in.
    void Refresh();
    void SeatNewPads();
    bool Takes(const Seat& seat, const PadIdentity& pad, Match match) const;
    bool Seated(int deviceIndex) const;
    // The open pad of a device; nullptr when it has none.
    _SDL_Joystick* Device(int device);

    bool ready_;
    std::array<Seat, kDevices> seats_;
};
