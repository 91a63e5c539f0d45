#include "sdl/SdlMidiDevice.h"

#include <system_error>
#include <utility>

#include <SDL_mixer.h>

#include "sdl/MidiFile.h"
#include "sdl/MidiRenderer.h"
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
    : audioOpen_(system.AudioOpen()), soundFonts_(std::move(soundFonts)), cacheFolder_(std::move(cacheFolder))
{
}

SdlMidiDevice::~SdlMidiDevice() { Close(); }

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
    // Without a soundfont SDL_mixer would fall back to other MIDI players and report
    // only why they failed.
    const std::filesystem::path font = FirstThatExists(soundFonts_);
    if (font.empty()) {
        error = midi_message::NoSoundFont;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    switch (ReadMidiFile(file, bytes)) {
    case MidiFileState::Playable: break;
    case MidiFileState::Broken: error = AboutFile(midi_message::Broken, file); return false;
    case MidiFileState::NotMidi: error = AboutFile(midi_message::NotMidi, file); return false;
    case MidiFileState::Unreadable: error = AboutFile(midi_message::Unreadable, file); return false;
    }
    const std::optional<RenderedPiece> rendered = RenderedPieceFor(cacheFolder_, file, bytes, font);
    if (rendered && IsIntactRendering(*rendered)) {
        music_.reset(Mix_LoadMUS(rendered->file.c_str()));
        if (music_) {
            source_ = Source::Rendering;
            return true;
        }
    }
    if (!OpenLive(file, font, error))
        return false;
    if (rendered) {
        try {
            rendering_ = std::make_unique<BackgroundRendering>(std::move(bytes), font, *rendered);
        } catch (const std::system_error&) {
            // No thread to be had: the piece simply stays live.
        }
    }
    return true;
}

bool SdlMidiDevice::OpenLive(const std::filesystem::path& file, const std::filesystem::path& font, std::string& error)
{
    Mix_SetSoundFonts(font.c_str());
    music_.reset(Mix_LoadMUS(file.c_str()));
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
    if (rendering_->Succeeded()) {
        if (Music music{Mix_LoadMUS(rendering_->Target().file.c_str())}) {
            music_ = std::move(music);
            source_ = Source::Rendering;
        }
    }
    rendering_.reset();
}

bool SdlMidiDevice::IsRendering() const { return rendering_ && !rendering_->Finished(); }

void SdlMidiDevice::Play()
{
    TakeFinishedRendering();
    if (music_ && Mix_PlayMusic(music_.get(), 0) == 0)
        played_ = true;
}

void SdlMidiDevice::Stop()
{
    if (IsPlaying())
        Mix_HaltMusic();
}

void SdlMidiDevice::Close()
{
    Stop();
    rendering_.reset();
    music_.reset();
    source_ = Source::Nothing;
    played_ = false;
}

void SdlMidiDevice::Rewind()
{
    if (IsPlaying())
        Mix_RewindMusic();
}

bool SdlMidiDevice::IsPlaying() const { return music_ && Mix_PlayingMusic() != 0; }

bool SdlMidiDevice::HasStopped() const { return music_ && played_ && Mix_PlayingMusic() == 0; }
