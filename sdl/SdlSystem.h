#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdl/MixerSleep.h"

// What the player is told, once, when there is no sound device.
constexpr std::string_view kNoSoundDeviceMessage = "サウンドデバイスが使えないため、効果音とBGMなしで遊びます。";

// SDL for the game's sound and joysticks (never its video: Qt owns the window).
// Created once before any SDL back-end and destroyed after all of them.
//
// Each part starts on its own: without a sound device the effects and the music stay
// silent while the joysticks still work, and without joystick support the keyboard
// alone plays. Nothing here fails the start of the game.
class SdlSystem {
public:
    SdlSystem();
    ~SdlSystem();
    SdlSystem(const SdlSystem&) = delete;
    SdlSystem& operator=(const SdlSystem&) = delete;

    // The mixer is open: effects and music can play.
    bool AudioOpen() const { return audioOpen_; }
    bool JoysticksReady() const { return joysticksReady_; }
    // Why the sound could not start, in SDL's words (empty when it did).
    const std::string& AudioError() const { return audioError_; }

    // The sound device sleeps while nothing sounds (see MixerSleep). Every call into
    // the mixer is made while the returned object lives; without sound it does nothing.
    // The mixer is one for the whole process: a second system (a second window in one
    // process) keeps awake the sleep of the first.
    MixerSleep::Awake KeepAwake() const;
    // The mixer's sound device sleeps now: no effect and no music through the mixer
    // plays (a rendered piece plays on a device of its own).
    bool AudioAsleep() const;

    // The mixer's output: 44100 Hz, signed 16-bit stereo.
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

private:
    bool audioInitialised_ = false;
    bool audioOpen_ = false;
    bool joysticksReady_ = false;
    std::string audioError_;
    std::unique_ptr<MixerSleep> sleep_;
};
