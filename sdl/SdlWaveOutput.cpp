/*
 * Decodes the effects compiled into the program into mixer chunks when the output is made, plays
 * them on the one channel kChannel, and halts that channel before the chunks are freed. Each mixer
 * call runs while an Awake object from the SdlSystem lives, so a sleeping device wakes first.
 * chunks_ is kept index for index with kWaveResources, so a name found at index i plays
 * chunks_[i]. An effect that failed to decode keeps a null chunk and never plays.
 */
#include "sdl/SdlWaveOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "sdl/SdlSystem.h"

void SdlWaveOutput::ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

SdlWaveOutput::SdlWaveOutput(const SdlSystem& system) : system_(system), audioOpen_(system.AudioOpen())
{
    if (!audioOpen_)
        return;
    const MixerSleep::Awake awake = system_.KeepAwake();
    // Effects play on their own channel; more are never needed at once.
    if (Mix_AllocateChannels(-1) <= kChannel)
        Mix_AllocateChannels(kChannel + 1);
    for (std::size_t i = 0; i < kWaveResources.size(); ++i) {
        const WaveResource& wave = kWaveResources[i];
        SDL_RWops* stream = SDL_RWFromConstMem(wave.bytes, static_cast<int>(wave.size));
        if (stream != nullptr)
            chunks_[i].reset(Mix_LoadWAV_RW(stream, 1));  // frees the stream
    }
}

SdlWaveOutput::~SdlWaveOutput()
{
    // The channel must let go of the sample before it is freed.
    if (!audioOpen_)
        return;
    const MixerSleep::Awake awake = system_.KeepAwake();
    Mix_HaltChannel(kChannel);
    for (auto& chunk : chunks_)
        chunk.reset();
}

// A value outside the listed effects falls through the switch and gets an empty view.
std::string_view WaveResourceName(SoundEffect effect)
{
    switch (effect) {
    case SoundEffect::Drop: return wave::Drop;
    case SoundEffect::Erase: return wave::Del;
    case SoundEffect::Pause: return wave::Pause;
    case SoundEffect::FlyUp: return wave::FlyUp;
    case SoundEffect::Break: return wave::Break;
    }
    return {};
}

bool SdlWaveOutput::Play(SoundEffect effect, SoundMode mode) { return PlayResource(WaveResourceName(effect), mode); }

bool SdlWaveOutput::PlayResource(std::string_view name, SoundMode mode)
{
    Mix_Chunk* chunk = nullptr;
    // The loop does not stop at a match, so the last entry with that name wins. Without an open
    // mixer every chunk stays null, so this returns false without touching the mixer.
    for (std::size_t i = 0; i < kWaveResources.size(); ++i)
        if (kWaveResources[i].name == name)
            chunk = chunks_[i].get();
    if (chunk == nullptr)
        return false;
    // Awake before the effect starts, so that none of it is lost.
    const MixerSleep::Awake awake = system_.KeepAwake();
    if (mode == SoundMode::OnlyIfSilent && Mix_Playing(kChannel) != 0)
        return false;
    // Halting first is what lets a new effect cut off the one playing. Mix_PlayChannel returns the
    // channel it used, so comparing with kChannel tells whether playback started.
    Mix_HaltChannel(kChannel);
    return Mix_PlayChannel(kChannel, chunk, 0) == kChannel;
}

std::optional<std::string_view> SdlWaveOutput::NowPlaying() const
{
    if (!audioOpen_)
        return std::nullopt;
    const MixerSleep::Awake awake = system_.KeepAwake();
    if (Mix_Playing(kChannel) == 0)
        return std::nullopt;
    // The chunk on the channel is matched by pointer against the decoded chunks to recover its
    // resource name.
    const Mix_Chunk* playing = Mix_GetChunk(kChannel);
    for (std::size_t i = 0; i < kWaveResources.size(); ++i)
        if (playing != nullptr && chunks_[i].get() == playing)
            return kWaveResources[i].name;
    return std::nullopt;
}
