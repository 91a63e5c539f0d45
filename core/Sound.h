#pragma once

#include <string_view>

// Extra flag of a wave request: drop the new sound while another one still plays.
constexpr unsigned SND_NOSTOP = 0x10;

// The five effects, by resource name.
namespace wave {
constexpr std::string_view Drop = "ID_WAVEDROP";
constexpr std::string_view Del = "ID_WAVEDEL";
constexpr std::string_view Pause = "ID_WAVEPAUSE";
constexpr std::string_view FlyUp = "ID_WAVEFLYUP";
constexpr std::string_view Break = "ID_WAVEBREAK";
}  // namespace wave

// Plays a wave resource asynchronously. A new sound cuts off the one playing, except
// with SND_NOSTOP, where the new sound is dropped while another one plays.
// Returns the back-end's result (true when the sound started).
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    virtual bool PlayResource(std::string_view name, unsigned extraFlags) = 0;
};

// A wave output that plays nothing.
class SilentWaveOutput final : public WaveOutput {
public:
    bool PlayResource(std::string_view, unsigned) override { return true; }
};

// The sound effects of the game, switched on and off from the options menu.
class SoundEffects {
public:
    explicit SoundEffects(WaveOutput& output) : output_(output) {}

    // Plays the named effect when the switch is on: returns the back-end's result
    // (1 started, 0 not), or -1 without sound when the switch is off.
    int PlayWave(std::string_view name, unsigned extraFlags = 0)
    {
        if (!soundEnabled)
            return -1;
        return output_.PlayResource(name, extraFlags) ? 1 : 0;
    }

    bool soundEnabled = true;  // true at every start; not stored

private:
    WaveOutput& output_;
};
