#pragma once

#include <cstdint>
#include <span>

#include "sdl/RegularFile.h"

// A rendering of the music played over and over on an SDL audio device of its own.
//
// The mixer keeps a short buffer (1024 frames) so that an effect sounds at once; the
// music needs no such haste, so its device has a long one (kBufferFrames, about 186 ms)
// and SDL's audio thread wakes only about five times a second for it. Where the piece
// ends, the same buffer goes on with its start: the loop has no gap and no click. The
// samples are played as they were rendered (the rendering is made as loud as the music
// is meant to sound).
//
// The device is open only while the music plays: stopped, nothing wakes for it.
// Everything the callback shares with the game is changed with the device locked.
class MusicStream {
public:
    // `rendering` is an intact rendering (OpenIntactRendering): the header, then the
    // samples up to the file's end.
    explicit MusicStream(StdioFile rendering);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Plays the piece from its start, opening the device; false (and silence) when no
    // device could be opened.
    bool Play();
    // Closes the device; the piece goes on from its start when played again.
    void Stop();
    // Back to the start of the piece, also while it plays.
    void Rewind();
    // The device plays the piece (the file could be read so far).
    bool IsPlaying() const;

    // What the device's callback does: the next samples of the loop into `out`
    // (signed 16-bit little-endian stereo, as rendered), from the start again where the
    // piece ends. When the file cannot be read any more the rest is silence and the
    // piece counts as stopped.
    void Fill(std::span<std::uint8_t> out);

    static constexpr int kBufferFrames = 8192;

private:
    static void Callback(void* stream, std::uint8_t* out, int length);

    StdioFile file_;
    std::uint64_t sampleBytes_ = 0;
    // Shared with the callback.
    std::uint64_t position_ = 0;  // in bytes from the first sample
    bool failed_ = false;
    std::uint32_t device_ = 0;  // 0: not open
};
