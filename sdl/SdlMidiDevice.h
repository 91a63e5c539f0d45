#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/BackgroundMusic.h"

struct _Mix_Music;
class SdlSystem;

// The MIDI player of the background music on SDL_mixer, which plays MIDI through
// FluidSynth with the system's General MIDI soundfont. Play always starts the piece
// from its beginning: the music only ever plays after an open or a rewind.
// Destroy it before the SdlSystem it was made with.
class SdlMidiDevice final : public MidiDevice {
public:
    explicit SdlMidiDevice(const SdlSystem& system);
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

    // Debian's General MIDI soundfont: the first of its usual places that exists
    // (empty when none does).
    static std::filesystem::path FindSoundFont();

private:
    struct MusicFree {
        void operator()(_Mix_Music* music) const;
    };

    bool audioOpen_;
    std::string audioError_;
    std::unique_ptr<_Mix_Music, MusicFree> music_;
    bool played_ = false;
};
