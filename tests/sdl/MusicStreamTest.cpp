// A rendering looped on a sound device of its own: the piece's start follows its end
// in the same buffer, the samples are played as rendered, and a stopped stream leaves
// its device closed.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "sdl/MusicStream.h"
#include "sdl/RenderedMusic.h"
#include "sdl/SdlSystem.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kDeviceFrames = static_cast<std::ptrdiff_t>(MusicStream::kBufferFrames);

// A stereo frame whose samples tell where in the piece it lies: the left one counts
// up from 1, the right one down from -1 (never 0, so silence cannot pass for it).
struct Frame {
    std::int16_t left = 0, right = 0;
    bool operator==(const Frame&) const = default;
};
Frame FrameOfPiece(std::size_t at) { return {static_cast<std::int16_t>(at + 1), static_cast<std::int16_t>(-1 - static_cast<int>(at))}; }

std::vector<Frame> FramesOf(std::span<const std::uint8_t> bytes)
{
    std::vector<Frame> frames(bytes.size() / sizeof(Frame));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
    return frames;
}

// The first frame that is not the piece looped from its start, or nothing.
std::optional<std::size_t> FirstFrameOffTheLoop(const std::vector<Frame>& frames, std::size_t pieceFrames)
{
    for (std::size_t at = 0; at < frames.size(); ++at)
        if (frames[at] != FrameOfPiece(at % pieceFrames))
            return at;
    return std::nullopt;
}

// A rendering of `frames` frames in the folder, made as the game makes one.
RenderedPiece MakeRendering(const fs::path& folder, std::size_t frames)
{
    const RenderedPiece piece{folder / "piece-0123456789abcdef.wav", 0x0123456789abcdef, 42};
    std::vector<std::int16_t> samples;
    for (std::size_t at = 0; at < frames; ++at) {
        const Frame frame = FrameOfPiece(at);
        samples.insert(samples.end(), {frame.left, frame.right});
    }
    RenderingWriter writer(piece);
    EXPECT_TRUE(writer.Append(samples));
    EXPECT_TRUE(writer.Commit(frames));
    return piece;
}

}  // namespace

// Whatever the buffers' size, and wherever the piece's end falls in one, the buffers
// hold the piece again and again, frame after frame: no silence, no frame lost or
// repeated at the loop.
TEST(MusicStream, TheLoopGoesOnFromTheStartWithoutAGap)
{
    TempFolder folder;
    constexpr std::size_t kPieceFrames = 1000;
    const RenderedPiece piece = MakeRendering(folder.Path(), kPieceFrames);
    for (const std::size_t bufferFrames : {std::size_t{2500}, std::size_t{333}, kPieceFrames, std::size_t{1}, std::size_t{8192}}) {
        SCOPED_TRACE(bufferFrames);
        MusicStream stream(OpenIntactRendering(piece));
        std::vector<std::uint8_t> played;
        std::vector<std::uint8_t> buffer(bufferFrames * sizeof(Frame));
        while (played.size() < 3 * kPieceFrames * sizeof(Frame) + buffer.size()) {
            stream.Fill(buffer);
            played.insert(played.end(), buffer.begin(), buffer.end());
        }
        EXPECT_EQ(FirstFrameOffTheLoop(FramesOf(played), kPieceFrames), std::nullopt);
    }
}

// A rewind starts the piece over from the next buffer on.
TEST(MusicStream, ARewindStartsThePieceOver)
{
    TempFolder folder;
    const RenderedPiece piece = MakeRendering(folder.Path(), 1000);
    MusicStream stream(OpenIntactRendering(piece));
    std::vector<std::uint8_t> buffer(700 * sizeof(Frame));
    stream.Fill(buffer);
    stream.Rewind();
    stream.Fill(buffer);
    EXPECT_EQ(FirstFrameOffTheLoop(FramesOf(buffer), 1000), std::nullopt);
}

// A rendering cut short while it plays (the cache folder emptied by hand): the rest is
// silence, and the piece counts as stopped instead of looping over what is left.
TEST(MusicStream, AFileCutShortEndsInSilence)
{
    TempFolder folder;
    const RenderedPiece piece = MakeRendering(folder.Path(), 1000);
    MusicStream stream(OpenIntactRendering(piece));
    fs::resize_file(piece.file, kRenderingHeaderSize + 400 * sizeof(Frame));
    std::vector<std::uint8_t> buffer(600 * sizeof(Frame));
    stream.Fill(buffer);
    const std::vector<Frame> frames = FramesOf(buffer);
    EXPECT_EQ(FirstFrameOffTheLoop(frames, 1000), 400u);
    EXPECT_EQ(std::count(frames.begin() + 400, frames.end(), Frame{}), 200);
    stream.Fill(buffer);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
}

// On a real device (SDL's disk driver, which writes what it plays into a file of its
// own): the recording is the piece looped from its start, sample for sample (as loud as
// rendered), while the mixer's device sleeps; stopped, the device is closed and nothing
// more is written; played again, the piece starts over.
TEST(MusicStream, PlaysThePieceOnItsOwnDeviceAndStopsWhenStopped)
{
    TempFolder folder;
    constexpr std::size_t kPieceFrames = 3000;
    const RenderedPiece piece = MakeRendering(folder.Path(), kPieceFrames);
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment mixerFile("SDL_DISKAUDIOFILE", (folder.Path() / "mixer.raw").string());
    SdlSystem system;
    ASSERT_TRUE(system.AudioOpen()) << system.AudioError();
    const fs::path recording = folder.Path() / "music.raw";
    ScopedEnvironment musicFile("SDL_DISKAUDIOFILE", recording.string());
    MusicStream stream(OpenIntactRendering(piece));
    EXPECT_FALSE(stream.IsPlaying());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(stream.Play());
        EXPECT_TRUE(stream.IsPlaying());
        // Three of the device's buffers: at least two of the piece, which hold its end
        // five times.
        const auto threeBuffers = static_cast<std::uintmax_t>(3 * kDeviceFrames) * sizeof(Frame);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(recording) && fs::file_size(recording) >= threeBuffers; }, 10s));
        EXPECT_TRUE(WaitFor([&] { return system.AudioAsleep(); }, 5s)) << "the mixer has nothing to do";
        stream.Stop();
        EXPECT_FALSE(stream.IsPlaying());
        const std::uintmax_t stoppedAt = fs::file_size(recording);
        std::this_thread::sleep_for(400ms);  // two buffers' time
        EXPECT_EQ(fs::file_size(recording), stoppedAt) << "nothing plays once stopped";

        std::vector<Frame> frames = FramesOf(ReadBytes(recording));
        // SDL may write one buffer of silence before the device is unpaused.
        const auto start = std::find_if(frames.begin(), frames.end(), [](const Frame& frame) { return frame != Frame{}; });
        EXPECT_LE(start - frames.begin(), kDeviceFrames);
        frames.erase(frames.begin(), start);
        ASSERT_GE(static_cast<std::ptrdiff_t>(frames.size()), 2 * kDeviceFrames);
        EXPECT_EQ(FirstFrameOffTheLoop(frames, kPieceFrames), std::nullopt);
    }
}
