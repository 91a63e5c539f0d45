#include "sdl/MidiRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include <fluidsynth.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct SettingsDelete {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDelete {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct PlayerDelete {
    void operator()(fluid_player_t* player) const { delete_fluid_player(player); }
};

constexpr int kBlockFrames = 1024;
// A sample no louder than this (about -66 dB) is silence; the synthesiser's dither
// alone stays below it.
constexpr int kQuiet = 16;
constexpr std::uint64_t kMaxFrames = std::uint64_t{kRenderedRate} * 10 * 60;
// How long the sound may ring on after the piece's last event.
constexpr std::uint64_t kMaxTailFrames = std::uint64_t{kRenderedRate} * 5;

// The number of frames of the block up to and including its last audible one.
std::uint64_t AudibleFrames(std::span<const std::int16_t> block)
{
    const auto loud = std::find_if(block.rbegin(), block.rend(), [](std::int16_t s) { return std::abs(s) > kQuiet; });
    const auto samples = static_cast<std::uint64_t>(block.rend() - loud);
    return (samples + kRenderedChannels - 1) / kRenderedChannels;
}

}  // namespace

RenderOutcome RenderMidi(std::span<const std::uint8_t> midi, const std::filesystem::path& soundFont,
                         RenderingWriter& out, std::stop_token stop)
{
    const std::unique_ptr<fluid_settings_t, SettingsDelete> settings(new_fluid_settings());
    if (!settings)
        return RenderOutcome::Failed;
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kRenderedRate);
    fluid_settings_setnum(settings.get(), "synth.gain", kRenderGain);
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // The player's clock is the samples written, not the wall clock: it runs as fast
    // as the rendering.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    const std::unique_ptr<fluid_synth_t, SynthDelete> synth(new_fluid_synth(settings.get()));
    if (!synth || fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED)
        return RenderOutcome::Failed;
    const std::unique_ptr<fluid_player_t, PlayerDelete> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return RenderOutcome::Failed;

    std::vector<std::int16_t> block(kBlockFrames * kRenderedChannels);
    std::uint64_t frames = 0;
    std::uint64_t audible = 0;  // frames up to the last one that can be heard
    std::uint64_t tail = 0;
    bool lastBlockAudible = true;
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING || (lastBlockAudible && tail < kMaxTailFrames)) {
        if (stop.stop_requested())
            return RenderOutcome::Cancelled;
        if (fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING)
            tail += kBlockFrames;
        fluid_synth_write_s16(synth.get(), kBlockFrames, block.data(), 0, kRenderedChannels, block.data(), 1,
                              kRenderedChannels);
        if (!out.Append(block))
            return RenderOutcome::Failed;
        const std::uint64_t audibleHere = AudibleFrames(block);
        lastBlockAudible = audibleHere > 0;
        if (lastBlockAudible)
            audible = frames + audibleHere;
        frames += kBlockFrames;
        if (frames > kMaxFrames)
            return RenderOutcome::Failed;
    }
    return out.Commit(audible) ? RenderOutcome::Rendered : RenderOutcome::Failed;
}

BackgroundRendering::BackgroundRendering(std::vector<std::uint8_t> midi, std::filesystem::path soundFont,
                                         RenderedPiece target)
    : midi_(std::move(midi)), soundFont_(std::move(soundFont)), target_(std::move(target)),
      thread_([this](std::stop_token stop) { Run(std::move(stop)); })
{
}

void BackgroundRendering::Run(std::stop_token stop)
{
    // Linux gives each thread its own niceness.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    RenderingWriter writer(target_);
    rendered_ = writer.IsOpen() && RenderMidi(midi_, soundFont_, writer, stop) == RenderOutcome::Rendered;
    finished_.store(true);
}
