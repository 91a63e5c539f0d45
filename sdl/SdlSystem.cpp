#include "sdl/SdlSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

constexpr int kMixerChunkSize = 1024;  // about 23 ms of latency at 44100 Hz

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
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, kMixerChunkSize) != 0) {
        audioError_ = Mix_GetError();
        return;
    }
    audioOpen_ = true;
}

SdlSystem::~SdlSystem()
{
    if (audioOpen_)
        Mix_CloseAudio();
    if (audioInitialised_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (joysticksReady_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
