#include "sdl/SdlMidiDevice.h"

#include <system_error>
#include <utility>

#include <SDL_mixer.h>

#include "sdl/MidiFile.h"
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

SdlMidiDevice::SdlMidiDevice(const SdlSystem& system, std::vector<std::filesystem::path> soundFonts)
    : audioOpen_(system.AudioOpen()), soundFonts_(std::move(soundFonts))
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
    switch (CheckMidiFile(file)) {
    case MidiFileState::Playable: break;
    case MidiFileState::Broken: error = AboutFile(midi_message::Broken, file); return false;
    case MidiFileState::NotMidi: error = AboutFile(midi_message::NotMidi, file); return false;
    case MidiFileState::Unreadable: error = AboutFile(midi_message::Unreadable, file); return false;
    }
    Mix_SetSoundFonts(font.c_str());
    music_.reset(Mix_LoadMUS(file.c_str()));
    if (!music_) {
        error = AboutFile(midi_message::CannotPlay, file);
        if (const char* reason = Mix_GetError(); reason != nullptr && *reason != '\0')
            error += std::string("\n(") + reason + ")";
        return false;
    }
    return true;
}

void SdlMidiDevice::Play()
{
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
    music_.reset();
    played_ = false;
}

void SdlMidiDevice::Rewind()
{
    if (IsPlaying())
        Mix_RewindMusic();
}

bool SdlMidiDevice::IsPlaying() const { return music_ && Mix_PlayingMusic() != 0; }

bool SdlMidiDevice::HasStopped() const { return music_ && played_ && Mix_PlayingMusic() == 0; }
