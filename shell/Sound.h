#pragma once

#include "rules/SoundEffect.h"

// Plays the effects asynchronously. A new sound cuts off the one playing, except with
// SoundMode::OnlyIfSilent, where the new sound is dropped while another one plays.
// Returns whether the sound started.
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    virtual bool Play(SoundEffect effect, SoundMode mode) = 0;
};

// A wave output that plays nothing.
class SilentWaveOutput final : public WaveOutput {
public:
    bool Play(SoundEffect, SoundMode) override { return true; }
};

// The sound effects of the game, switched on and off from the options menu.
class SoundEffects {
public:
    explicit SoundEffects(WaveOutput& output) : output_(output) {}

    // Plays the effect when the switch is on: returns the back-end's result (1 started,
    // 0 not), or -1 without sound when the switch is off.
    int Play(SoundEffect effect, SoundMode mode = SoundMode::CutOff)
    {
        if (!soundEnabled)
            return -1;
        return output_.Play(effect, mode) ? 1 : 0;
    }

    bool soundEnabled = true;  // true at every start; not stored

private:
    WaveOutput& output_;
};
