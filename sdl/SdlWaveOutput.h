#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/Sound.h"

struct Mix_Chunk;
class SdlSystem;

// The game's five effects, compiled into the program (the bytes of their WAVE files).
struct WaveResource {
    std::string_view name;
    const unsigned char* bytes;
    std::size_t size;
};
constexpr std::size_t kWaveResourceCount = 5;
extern const std::array<WaveResource, kWaveResourceCount> kWaveResources;

// The effects' resource names.
namespace wave {
constexpr std::string_view Drop = "ID_WAVEDROP";
constexpr std::string_view Del = "ID_WAVEDEL";
constexpr std::string_view Pause = "ID_WAVEPAUSE";
constexpr std::string_view FlyUp = "ID_WAVEFLYUP";
constexpr std::string_view Break = "ID_WAVEBREAK";
}  // namespace wave

// The resource that sounds an effect.
std::string_view WaveResourceName(SoundEffect effect);

// Plays the effects on one mixer channel: a new effect cuts off the one playing, and
// one that only plays into silence is dropped while another still plays. The effects are
// decoded once, when the output is made. Without an open mixer nothing plays. The
// sound device wakes for an effect and sleeps again once it has ended.
// Destroy it before the SdlSystem it was made with.
class SdlWaveOutput final : public WaveOutput {
public:
    explicit SdlWaveOutput(const SdlSystem& system);
    ~SdlWaveOutput() override;
    SdlWaveOutput(const SdlWaveOutput&) = delete;
    SdlWaveOutput& operator=(const SdlWaveOutput&) = delete;

    // True when the effect started; false for an unknown name, a dropped request or
    // no sound device.
    bool Play(SoundEffect effect, SoundMode mode) override;
    // The same by resource name.
    bool PlayResource(std::string_view name, SoundMode mode);

    // The effect sounding now, if any.
    std::optional<std::string_view> NowPlaying() const;

    static constexpr int kChannel = 0;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const;
    };
    const SdlSystem& system_;
    bool audioOpen_;
    std::array<std::unique_ptr<Mix_Chunk, ChunkFree>, kWaveResourceCount> chunks_;
};
