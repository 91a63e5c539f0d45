#include "sdl/SdlMidiDevice.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

#include <SDL_mixer.h>

#include "sdl/SdlSystem.h"

namespace {

constexpr std::array<const char*, 4> kSoundFonts = {
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// A standard MIDI file, plain or wrapped in a RIFF "RMID" file. SDL_mixer accepts any
// file named .mid and then plays nothing, so the check is made here.
bool LooksLikeMidi(const std::filesystem::path& file)
{
    std::array<char, 12> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), head.size());
    const std::string_view bytes(head.data(), static_cast<std::size_t>(in.gcount()));
    return bytes.starts_with("MThd") || (bytes.starts_with("RIFF") && bytes.size() == 12 && bytes.substr(8) == "RMID");
}

}  // namespace

void SdlMidiDevice::MusicFree::operator()(_Mix_Music* music) const { Mix_FreeMusic(music); }

SdlMidiDevice::SdlMidiDevice(const SdlSystem& system)
    : audioOpen_(system.AudioOpen()), audioError_(system.AudioError())
{
}

SdlMidiDevice::~SdlMidiDevice() { Close(); }

std::filesystem::path SdlMidiDevice::FindSoundFont()
{
    for (const char* font : kSoundFonts) {
        std::error_code error;
        if (std::filesystem::exists(font, error))
            return font;
    }
    return {};
}

bool SdlMidiDevice::Open(const std::filesystem::path& file, std::string& error)
{
    Close();
    if (!audioOpen_) {
        error = audioError_.empty() ? std::string("No sound device") : audioError_;
        return false;
    }
    // Without a soundfont SDL_mixer falls back to other MIDI players and reports why
    // they failed.
    const std::filesystem::path font = FindSoundFont();
    if (!font.empty())
        Mix_SetSoundFonts(font.c_str());
    music_.reset(Mix_LoadMUS(file.c_str()));
    if (music_ && !LooksLikeMidi(file)) {
        music_.reset();
        error = "Not a standard MIDI file: " + file.string();
        return false;
    }
    if (!music_) {
        error = Mix_GetError();
        if (error.empty())
            error = "Cannot open " + file.string();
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
