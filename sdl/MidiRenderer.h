#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "sdl/RenderedMusic.h"

enum class RenderOutcome { Rendered, Cancelled, Failed };

// Plays a MIDI piece through FluidSynth with the soundfont, as fast as the processor
// allows, and writes what it sounds like. The rendering ends right after the last
// sound has faded (the silence after it is cut off), so a piece restarted by the
// music timer follows its end closely. A request to stop is honoured within a few
// milliseconds. Fails when the soundfont or the piece cannot be loaded, the writer
// fails (a full disk), or the piece goes on for more than ten minutes.
RenderOutcome RenderMidi(std::span<const std::uint8_t> midi, const std::filesystem::path& soundFont,
                         RenderingWriter& out, std::stop_token stop);

// The gain the music is rendered with: as loud as SDL_mixer plays MIDI at full volume.
constexpr double kRenderGain = 1.2;

// A piece rendered into the cache on a thread of its own, at a low priority so that
// the window and the music playing meanwhile go first. Destroying it stops the work
// and waits for the thread, which takes a few milliseconds.
class BackgroundRendering {
public:
    BackgroundRendering(std::vector<std::uint8_t> midi, std::filesystem::path soundFont, RenderedPiece target);
    ~BackgroundRendering() = default;
    BackgroundRendering(const BackgroundRendering&) = delete;
    BackgroundRendering& operator=(const BackgroundRendering&) = delete;

    // The work is over, one way or the other.
    bool Finished() const { return finished_.load(); }
    // The rendering is in place in the cache.
    bool Succeeded() const { return Finished() && rendered_; }
    const RenderedPiece& Target() const { return target_; }

private:
    void Run(std::stop_token stop);

    std::vector<std::uint8_t> midi_;
    std::filesystem::path soundFont_;
    RenderedPiece target_;
    bool rendered_ = false;  // written by the thread before `finished_` is set
    std::atomic<bool> finished_ = false;
    std::jthread thread_;  // last: started when everything else is ready, stopped first
};
