#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/BackgroundMusic.h"

struct _Mix_Music;
class SdlSystem;

// Why a piece cannot be opened, as the player says it (the file's path follows on the
// next line where there is a file to name).
namespace midi_message {
constexpr std::string_view NoSoundFont =
    "General MIDI のサウンドフォントが見つからないため、BGMを鳴らせません。\n"
    "Debian では timgm6mb-soundfont か fluid-soundfont-gm のパッケージを入れてください。";
constexpr std::string_view NotMidi = "MIDIファイルではありません";
constexpr std::string_view Broken = "MIDIファイルが壊れています";
constexpr std::string_view Unreadable = "ファイルを読めません";
constexpr std::string_view CannotPlay = "BGMを再生できません";
}  // namespace midi_message

// The MIDI player of the background music on SDL_mixer, which plays MIDI through
// FluidSynth with the system's General MIDI soundfont. A file is read and checked
// whole before it is given to the player, so a damaged piece is refused when it is
// opened instead of failing while it plays. Play always starts the piece from its
// beginning: the music only ever plays after an open or a rewind.
// Destroy it before the SdlSystem it was made with.
class SdlMidiDevice final : public MidiDevice {
public:
    // The soundfont is the first of `soundFonts` that exists.
    explicit SdlMidiDevice(const SdlSystem& system, std::vector<std::filesystem::path> soundFonts = DebianSoundFonts());
    ~SdlMidiDevice() override;
    SdlMidiDevice(const SdlMidiDevice&) = delete;
    SdlMidiDevice& operator=(const SdlMidiDevice&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error) override;
    void Play() override;
    void Stop() override;
    void Close() override;
    void Rewind() override;
    bool HasStopped() const override;

    bool IsPlaying() const;

    // The usual places of Debian's General MIDI soundfont, the preferred first.
    static std::vector<std::filesystem::path> DebianSoundFonts();
    // The first of Debian's places that exists (empty when none does).
    static std::filesystem::path FindSoundFont();

private:
    struct MusicFree {
        void operator()(_Mix_Music* music) const;
    };

    bool audioOpen_;
    std::vector<std::filesystem::path> soundFonts_;
    std::unique_ptr<_Mix_Music, MusicFree> music_;
    bool played_ = false;
};
