#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/BackgroundMusic.h"
#include "sdl/RenderedMusic.h"

struct _Mix_Music;
class BackgroundRendering;
class MusicStream;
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

// The MIDI player of the background music on SDL_mixer. A file is read and checked
// whole before it is played, so a damaged piece is refused when it is opened instead
// of failing while it plays. Play always starts the piece from its beginning: the
// music only ever plays after an open or a rewind.
//
// Each piece is rendered once through FluidSynth with the system's General MIDI
// soundfont into the cache folder, and from then on streamed from there: a run that
// finds its rendering never loads the soundfont, and playing costs next to nothing.
// A rendering plays over and over on a sound device of its own with a long buffer
// (MusicStream), its end followed by its start without a gap, so it never stops by
// itself and the mixer's device sleeps while only the music sounds; where no second
// device can be opened it loops through the mixer instead.
// Without a rendering the piece plays live through SDL_mixer's own FluidSynth while a
// thread renders it; the next time the piece starts over it plays from the rendering.
// A damaged rendering is made again; a cache folder that cannot be written leaves the
// music live. Without a soundfont a rendering made earlier still plays.
// Destroy it before the SdlSystem it was made with.
class SdlMidiDevice final : public MidiDevice {
public:
    // The soundfont is the first of `soundFonts` that exists; renderings are kept in
    // `cacheFolder` (none when it is empty).
    explicit SdlMidiDevice(const SdlSystem& system, std::vector<std::filesystem::path> soundFonts = DebianSoundFonts(),
                           std::filesystem::path cacheFolder = MusicCacheFolder());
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

    // What the open piece plays from.
    enum class Source { Nothing, Synthesiser, Rendering };
    Source PlaysFrom() const { return source_; }
    // A rendering of the open piece is being made.
    bool IsRendering() const;

    // The usual places of Debian's General MIDI soundfont, the preferred first.
    static std::vector<std::filesystem::path> DebianSoundFonts();
    // The first of Debian's places that exists (empty when none does).
    static std::filesystem::path FindSoundFont();

private:
    struct MusicFree {
        void operator()(_Mix_Music* music) const;
    };
    using Music = std::unique_ptr<_Mix_Music, MusicFree>;

    // The piece (the file's bytes) through SDL_mixer's synthesiser; false with `error`
    // set when it fails.
    bool OpenLive(const std::filesystem::path& file, std::vector<std::uint8_t> midi,
                  const std::filesystem::path& font, std::string& error);
    // The rendering when it is intact; false (and nothing changed) otherwise.
    bool OpenRendering(const RenderedPiece& rendering);
    // The open rendering through the mixer, for want of a device of its own.
    void MoveRenderingToMixer();
    // Once the piece is over and its rendering is done, it plays from the rendering.
    void TakeFinishedRendering();

    const SdlSystem& system_;
    bool audioOpen_;
    std::vector<std::filesystem::path> soundFonts_;
    std::filesystem::path cacheFolder_;
    std::vector<std::uint8_t> liveMidi_;  // what the synthesiser plays
    Music music_;                          // through the mixer
    std::unique_ptr<MusicStream> stream_;  // on a device of its own
    RenderedPiece renderedPiece_;          // what plays from a rendering
    Source source_ = Source::Nothing;
    bool played_ = false;
    std::unique_ptr<BackgroundRendering> rendering_;
};
