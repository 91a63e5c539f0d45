#include "sdl/SdlSystem.h"

#include <array>
#include <atomic>
#include <optional>
#include <system_error>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

constexpr int kMixerChunkSize = 1024;  // about 23 ms of latency at 44100 Hz

// The mixer's callbacks carry no data of ours: they reach the one SdlSystem's sleep.
std::atomic<MixerSleep*> theSleep = nullptr;

void SilenceMayHaveBegun()
{
    if (MixerSleep* sleep = theSleep.load())
        sleep->SilenceMayHaveBegun();
}
void OnEffectFinished(int /*channel*/) { SilenceMayHaveBegun(); }
void OnMusicFinished() { SilenceMayHaveBegun(); }

// SDL numbers its open devices from 1; the mixer does not say which one is its own.
constexpr SDL_AudioDeviceID kDevicesLookedAt = 32;
using DeviceStates = std::array<SDL_AudioStatus, kDevicesLookedAt + 1>;

DeviceStates StatesOfDevices()
{
    DeviceStates states{};
    for (SDL_AudioDeviceID id = 1; id <= kDevicesLookedAt; ++id)
        states[id] = SDL_GetAudioDeviceStatus(id);
    return states;
}

// The device that started running between the two looks.
std::optional<SDL_AudioDeviceID> DeviceOpenedBetween(const DeviceStates& before, const DeviceStates& after)
{
    for (SDL_AudioDeviceID id = 1; id <= kDevicesLookedAt; ++id)
        if (before[id] == SDL_AUDIO_STOPPED && after[id] == SDL_AUDIO_PLAYING)
            return id;
    return std::nullopt;
}

bool Sounding() { return Mix_Playing(-1) != 0 || Mix_PlayingMusic() != 0; }

}  // namespace

SdlSystem::SdlSystem()
{
    // Leave SIGINT and SIGTERM to the desktop and Qt: the window closes normally.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        joysticksReady_ = true;
        // Read by polling only; events would pile up in a queue that nobody drains.
        SDL_JoystickEventState(SDL_IGNORE);
    }

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audioError_ = SDL_GetError();
        return;
    }
    audioInitialised_ = true;
    Mix_Init(MIX_INIT_MID);  // may report nothing: MIDI support is loaded on demand
    const DeviceStates before = StatesOfDevices();
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, kMixerChunkSize) != 0) {
        audioError_ = Mix_GetError();
        return;
    }
    audioOpen_ = true;
    // Without knowing its device the mixer simply stays awake, as it would anyway.
    if (const auto device = DeviceOpenedBetween(before, StatesOfDevices()); device && theSleep.load() == nullptr) {
        try {
            sleep_ = std::make_unique<MixerSleep>(*device, Sounding);
        } catch (const std::system_error&) {
            return;  // no thread to be had
        }
        theSleep.store(sleep_.get());
        const MixerSleep::Awake awake = sleep_->KeepAwake();
        Mix_ChannelFinished(OnEffectFinished);
        Mix_HookMusicFinished(OnMusicFinished);
    }
}

MixerSleep::Awake SdlSystem::KeepAwake() const
{
    MixerSleep* sleep = theSleep.load();
    return sleep != nullptr && audioOpen_ ? sleep->KeepAwake() : MixerSleep::Awake();
}

bool SdlSystem::AudioAsleep() const
{
    const MixerSleep* sleep = theSleep.load();
    return sleep != nullptr && audioOpen_ && sleep->Asleep();
}

SdlSystem::~SdlSystem()
{
    if (sleep_) {
        sleep_->Stop();  // awake for good from here on
        // Once these return, no callback runs any more (they run with the device locked).
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        theSleep.store(nullptr);
        sleep_.reset();
    }
    if (audioOpen_)
        Mix_CloseAudio();
    if (audioInitialised_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (joysticksReady_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
