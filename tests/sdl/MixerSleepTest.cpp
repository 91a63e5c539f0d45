// The sound device sleeps while nothing sounds: SDL's audio thread then wakes nobody.
// It wakes for an effect or the music, loses none of the effect's start, and falls
// asleep again once all is silent.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "shell/Sound.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"
#include "sdl/SdlWaveOutput.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Context switches of all the process's threads so far: each one a thread that woke.
long ContextSwitches()
{
    long total = 0;
    std::error_code error;
    for (fs::directory_iterator task("/proc/self/task", error), end; !error && task != end; task.increment(error)) {
        std::ifstream status(task->path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

long SwitchesWithin(std::chrono::milliseconds span)
{
    const long before = ContextSwitches();
    std::this_thread::sleep_for(span);
    return ContextSwitches() - before;
}

bool Asleep(const SdlSystem& system) { return system.AudioAsleep(); }

// Seconds from the first to the last audible sample.
double AudibleSpanOfEffect(std::string_view name)
{
    for (const WaveResource& wave : kWaveResources) {
        if (wave.name != name)
            continue;
        // The game's effects: 11025 Hz, 8-bit mono, the samples after a 44-byte header.
        std::optional<std::size_t> first;
        std::size_t last = 0;
        for (std::size_t at = 44; at < wave.size; ++at)
            if (std::abs(static_cast<int>(wave.bytes[at]) - 128) > 2) {
                first = first.value_or(at);
                last = at;
            }
        return first ? static_cast<double>(last - *first) / 11025 : 0.0;
    }
    return 0.0;
}

double AudibleSpanOfRecording(const fs::path& file)
{
    const std::vector<unsigned char> bytes = ReadBytes(file);
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        if (std::abs(static_cast<int>(sample)) > 512) {
            first = first.value_or(at);
            last = at;
        }
    }
    return first ? static_cast<double>(last - *first) / (SdlSystem::kRate * SdlSystem::kChannels * 2) : 0.0;
}

class MixerSleepTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(system->AudioOpen()) << system->AudioError(); }
    fs::path Recording() const { return folder_.Path() / "mix.raw"; }

    TempFolder folder_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "dummy"};
    std::optional<SdlSystem> system{std::in_place};
    std::optional<SdlWaveOutput> output{std::in_place, *system};
};

}  // namespace

// Idle, the device sleeps and the process's threads stay asleep with it; kept awake,
// SDL's audio thread wakes for every buffer of 23 ms.
TEST_F(MixerSleepTest, IdleTheAudioThreadWakesNobody)
{
    ASSERT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s));
    EXPECT_LE(SwitchesWithin(500ms), 3);

    const MixerSleep::Awake awake = system->KeepAwake();
    EXPECT_FALSE(Asleep(*system));
    EXPECT_GE(SwitchesWithin(500ms), 10) << "the device runs while it is kept awake";
}

// The device runs while an effect plays and sleeps again once it has ended.
TEST_F(MixerSleepTest, TheDeviceRunsWhileAnEffectPlaysAndSleepsAfterIt)
{
    ASSERT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s));
    ASSERT_TRUE(output->PlayResource(wave::Break, SoundMode::CutOff));  // one second long
    for (int look = 0; look < 5; ++look) {
        EXPECT_FALSE(Asleep(*system)) << "look " << look;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s));
    EXPECT_FALSE(output->NowPlaying()) << "asleep only once the effect is over";
    EXPECT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s)) << "a look at the device lets it sleep again";
}

// An effect asked for while the device sleeps is played whole: it is not dropped and
// its start is not cut off. Each effect on its own, recorded by the disk driver.
TEST(MixerSleepRecorded, AnEffectStartedOnASleepingDeviceIsPlayedWhole)
{
    TempFolder folder;
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    for (std::string_view name : {wave::Drop, wave::Del, wave::Break}) {
        SCOPED_TRACE(name);
        const fs::path recording = folder.Path() / (std::string(name) + ".raw");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", recording.string());
        {
            SdlSystem system;
            ASSERT_TRUE(system.AudioOpen()) << system.AudioError();
            SdlWaveOutput output(system);
            ASSERT_TRUE(WaitFor([&] { return Asleep(system); }, 5s));
            EXPECT_TRUE(output.PlayResource(name, SoundMode::CutOff));
            EXPECT_EQ(output.NowPlaying(), name);
            ASSERT_TRUE(WaitFor([&] { return Asleep(system); }, 5s));
        }
        EXPECT_GE(AudibleSpanOfRecording(recording), AudibleSpanOfEffect(name) - 0.005);
        EXPECT_GT(PeakOfRecording(recording), 3000);
    }
}

// The music keeps the device awake while it plays; when the piece has ended the device
// sleeps, and wakes again when the music timer starts it over.
TEST_F(MixerSleepTest, TheMusicKeepsTheDeviceAwakeWhileItPlays)
{
    TempFolder pieces;
    const fs::path piece = pieces.Write("ORIGINAL.MID", ShortPiece());
    SdlMidiDevice device(*system, SdlMidiDevice::DebianSoundFonts(), pieces.Path() / "cache");
    std::string error;
    ASSERT_TRUE(device.Open(piece, error)) << error;
    device.Play();
    EXPECT_FALSE(Asleep(*system));
    EXPECT_TRUE(device.IsPlaying());

    ASSERT_TRUE(WaitFor([&] { return Asleep(*system); }, 20s)) << "the piece ends by itself";
    EXPECT_TRUE(device.HasStopped());
    device.Rewind();
    device.Play();
    EXPECT_FALSE(Asleep(*system));
    EXPECT_TRUE(device.IsPlaying());
    device.Stop();
    EXPECT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s));
    device.Close();
}

namespace {

// A rendering of the short piece in the cache folder, ready to play.
void OpenRendering(SdlMidiDevice& device, const fs::path& piece)
{
    std::string error;
    ASSERT_TRUE(device.Open(piece, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return !device.IsRendering(); }, 30s));
    ASSERT_TRUE(device.Open(piece, error)) << error;
    ASSERT_EQ(device.PlaysFrom(), SdlMidiDevice::Source::Rendering);
}

}  // namespace

// A rendered piece plays on its own device with a long buffer: the mixer's device
// sleeps, and the music costs the process a few wake-ups a second (through the mixer's
// short buffer it would cost 43). SDL's disk driver, like a desktop's, opens a second
// device.
TEST(MixerSleepWithMusic, ARenderedPieceCostsAFewWakeUpsASecond)
{
    TempFolder folder;
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", (folder.Path() / "sound.raw").string());
    SdlSystem system;
    ASSERT_TRUE(system.AudioOpen()) << system.AudioError();
    const fs::path piece = folder.Write("ORIGINAL.MID", ShortPiece());
    SdlMidiDevice device(system, SdlMidiDevice::DebianSoundFonts(), folder.Path() / "cache");
    ASSERT_NO_FATAL_FAILURE(OpenRendering(device, piece));
    device.Play();
    ASSERT_TRUE(WaitFor([&] { return Asleep(system); }, 5s));
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_LE(SwitchesWithin(1000ms), 12);
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_FALSE(device.HasStopped());
    EXPECT_TRUE(Asleep(system)) << "a look at the music does not wake the mixer";
    device.Close();
}

// SDL's dummy driver opens one device only: the rendering then loops through the
// mixer, which stays awake for it, and never stops by itself either.
TEST_F(MixerSleepTest, WithoutASecondDeviceTheRenderingLoopsThroughTheMixer)
{
    TempFolder pieces;
    const fs::path piece = pieces.Write("ORIGINAL.MID", ShortPiece());
    SdlMidiDevice device(*system, SdlMidiDevice::DebianSoundFonts(), pieces.Path() / "cache");
    ASSERT_NO_FATAL_FAILURE(OpenRendering(device, piece));
    device.Play();
    for (int look = 0; look < 15; ++look) {  // longer than the piece
        EXPECT_TRUE(device.IsPlaying()) << "look " << look;
        EXPECT_FALSE(device.HasStopped()) << "look " << look;
        EXPECT_FALSE(Asleep(*system)) << "look " << look;
        std::this_thread::sleep_for(100ms);
    }
    device.Stop();
    EXPECT_TRUE(device.HasStopped());
    EXPECT_TRUE(WaitFor([&] { return Asleep(*system); }, 5s));
    device.Close();
}
