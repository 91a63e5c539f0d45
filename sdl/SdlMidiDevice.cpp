#include "sdl/SdlMidiDevice.h"

#include <system_error>
#include <utility>

#include <SDL.h>
#include <SDL_mixer.h>

#include "sdl/MidiFile.h"
#include "sdl/MidiRenderer.h"
#include "sdl/MusicStream.h"
#include "sdl/SdlSystem.h"

namespace {

std::filesystem::path FirstThatExists(const std::vector<std::filesystem::path>& places)
{
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error))
            return place;
    }
    return {};
}

std::string AboutFile(std::string_view message, const std::filesystem::path& file)
{
    return std::string(message) + "\n" + file.string();
}

}  // namespace

void SdlMidiDevice::MusicFree::operator()(_Mix_Music* music) const { Mix_FreeMusic(music); }

SdlMidiDevice::SdlMidiDevice(const SdlSystem& system, std::vector<std::filesystem::path> soundFonts,
                             std::filesystem::path cacheFolder)
    : system_(system), audioOpen_(system.AudioOpen()), soundFonts_(std::move(soundFonts)), cacheFolder_(std::move(cacheFolder))
{
}

SdlMidiDevice::~SdlMidiDevice() { Close(); }

bool SdlMidiDevice::OpenRendering(const RenderedPiece& rendering)
{
    StdioFile file = OpenIntactRendering(rendering);
    if (!file)
        return false;
    stream_ = std::make_unique<MusicStream>(std::move(file));
    music_.reset();  // the live piece, over by now
    liveMidi_.clear();
    renderedPiece_ = rendering;
    source_ = Source::Rendering;
    return true;
}

void SdlMidiDevice::MoveRenderingToMixer()
{
    stream_.reset();
    StdioFile file = OpenIntactRendering(renderedPiece_);
    SDL_RWops* stream = file ? SDL_RWFromFP(file.get(), SDL_TRUE) : nullptr;
    if (stream == nullptr)
        return;
    file.release();  // the stream closes it
    music_.reset(Mix_LoadMUSType_RW(stream, MUS_WAV, 1));
}

std::vector<std::filesystem::path> SdlMidiDevice::DebianSoundFonts()
{
    return {
        "/usr/share/sounds/sf3/default-GM.sf3",  // the system's choice (an alternatives link)
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",    // timgm6mb-soundfont
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm
        "/usr/share/sounds/sf3/FluidR3_GM.sf3",
    };
}

std::filesystem::path SdlMidiDevice::FindSoundFont() { return FirstThatExists(DebianSoundFonts()); }

bool SdlMidiDevice::Open(const std::filesystem::path& file, std::string& error)
{
    Close();
    if (!audioOpen_) {
        error = kNoSoundDeviceMessage;
        return false;
    }
    const MixerSleep::Awake awake = system_.KeepAwake();
    std::vector<std::uint8_t> bytes;
    switch (ReadMidiFile(file, bytes)) {
    case MidiFileState::Playable: break;
    case MidiFileState::Broken: error = AboutFile(midi_message::Broken, file); return false;
    case MidiFileState::NotMidi: error = AboutFile(midi_message::NotMidi, file); return false;
    case MidiFileState::Unreadable: error = AboutFile(midi_message::Unreadable, file); return false;
    }
    const std::filesystem::path font = FirstThatExists(soundFonts_);
    if (font.empty()) {
        // A rendering made before the soundfont went still plays, and needs no word.
        if (const std::optional<RenderedPiece> rendered = AnyRenderingOf(cacheFolder_, file, bytes);
            rendered && OpenRendering(*rendered))
            return true;
        // Without a soundfont SDL_mixer would fall back to other MIDI players and
        // report only why they failed.
        error = midi_message::NoSoundFont;
        return false;
    }
    const std::optional<RenderedPiece> rendered = RenderedPieceFor(cacheFolder_, file, bytes, font);
    if (rendered && OpenRendering(*rendered))
        return true;
    if (!OpenLive(file, std::move(bytes), font, error))
        return false;
    if (rendered) {
        try {
            rendering_ = std::make_unique<BackgroundRendering>(liveMidi_, font, *rendered);
        } catch (const std::system_error&) {
            // No thread to be had: the piece simply stays live.
        }
    }
    return true;
}

// The synthesiser plays the bytes already read and checked; the file is not opened again.
bool SdlMidiDevice::OpenLive(const std::filesystem::path& file, std::vector<std::uint8_t> midi,
                             const std::filesystem::path& font, std::string& error)
{
    liveMidi_ = std::move(midi);
    Mix_SetSoundFonts(font.c_str());
    SDL_RWops* stream = SDL_RWFromConstMem(liveMidi_.data(), static_cast<int>(liveMidi_.size()));
    if (stream != nullptr)
        music_.reset(Mix_LoadMUSType_RW(stream, MUS_MID, 1));
    if (!music_) {
        error = AboutFile(midi_message::CannotPlay, file);
        if (const char* reason = Mix_GetError(); reason != nullptr && *reason != '\0')
            error += std::string("\n(") + reason + ")";
        return false;
    }
    source_ = Source::Synthesiser;
    return true;
}

void SdlMidiDevice::TakeFinishedRendering()
{
    if (!rendering_ || !rendering_->Finished() || Mix_PlayingMusic() != 0)
        return;
    if (rendering_->Succeeded())
        OpenRendering(rendering_->Target());
    rendering_.reset();
}

bool SdlMidiDevice::IsRendering() const { return rendering_ && !rendering_->Finished(); }

void SdlMidiDevice::Play()
{
    const MixerSleep::Awake awake = system_.KeepAwake();
    TakeFinishedRendering();
    if (stream_) {
        if (stream_->Play()) {
            played_ = true;
            return;
        }
        MoveRenderingToMixer();
    }
    // A rendering loops in the mixer as it would on its own device; the live piece
    // plays once and is started over by the music timer.
    const int loops = source_ == Source::Rendering ? -1 : 0;
    if (music_ && Mix_PlayMusic(music_.get(), loops) == 0)
        played_ = true;
}

// The music's own device is left alone by the mixer's calls and the other way round, so
// that a look at one never wakes the other.
void SdlMidiDevice::Stop()
{
    if (stream_) {
        stream_->Stop();
        return;
    }
    const MixerSleep::Awake awake = system_.KeepAwake();
    if (IsPlaying())
        Mix_HaltMusic();
}

void SdlMidiDevice::Close()
{
    Stop();
    stream_.reset();
    const MixerSleep::Awake awake = system_.KeepAwake();
    rendering_.reset();
    music_.reset();
    liveMidi_.clear();
    renderedPiece_ = {};
    source_ = Source::Nothing;
    played_ = false;
}

void SdlMidiDevice::Rewind()
{
    if (stream_) {
        stream_->Rewind();
        return;
    }
    const MixerSleep::Awake awake = system_.KeepAwake();
    if (IsPlaying())
        Mix_RewindMusic();
}

bool SdlMidiDevice::IsPlaying() const
{
    if (stream_)
        return stream_->IsPlaying();
    if (!music_)
        return false;
    const MixerSleep::Awake awake = system_.KeepAwake();
    return Mix_PlayingMusic() != 0;
}

bool SdlMidiDevice::HasStopped() const
{
    if (!played_)
        return false;
    if (stream_)
        return !stream_->IsPlaying();
    if (!music_)
        return false;
    const MixerSleep::Awake awake = system_.KeepAwake();
    return Mix_PlayingMusic() == 0;
}
