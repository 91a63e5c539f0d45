// The effects played through SDL_mixer, recorded by SDL's disk audio driver.
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FakeMainWindow.h"
#include "shell/BackgroundMusic.h"
#include "shell/Settings.h"
#include "shell/Joystick.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"
#include "sdl/SdlWaveOutput.h"

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order, so the temp folder exists and both environment variables
// name the disk driver and its output file before the SDL system opens audio.
class SdlWaveOutputTest : public ::testing::Test {
protected:
    // Raw file that the disk driver writes the mixed output into, kept inside the fixture's temp
    // folder.
    std::filesystem::path Recording() const { return folder_.Path() / "mix.raw"; }
    // Closes the sound device, so the recording is complete.
    void CloseSound()
    {
        // The output is dropped first because it was constructed from *system.
        output.reset();
        system.reset();
    }
    // NowPlaying yields an empty optional when no effect is active, so its negation means silence.
    bool Silent() const { return !output->NowPlaying(); }

    TempFolder folder_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file_{"SDL_DISKAUDIOFILE", Recording().string()};
    // Both are optionals built in place so that CloseSound can destroy them in the middle of a
    // test, before the recording is read.
    std::optional<SdlSystem> system{std::in_place};
    std::optional<SdlWaveOutput> output{std::in_place, *system};
};

}  // namespace

TEST_F(SdlWaveOutputTest, AnEffectIsHeardInTheOutput)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    ASSERT_TRUE(output->PlayResource(wave::Del, SoundMode::CutOff));
    // Waits up to five seconds for the effect to end, so the whole effect is in the recording
    // before the device is closed.
    ASSERT_TRUE(WaitFor([&] { return Silent(); }, 5s));
    CloseSound();
    // A silent recording peaks at 0, as NothingSoundsWhileTheSwitchIsOff checks, so a peak above
    // 3000 shows the effect reached the device.
    EXPECT_GT(PeakOfRecording(Recording()), 3000);
}

TEST_F(SdlWaveOutputTest, EveryEffectStartsByItsName)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    // Each request cuts off the previous effect, so NowPlaying must name the one just started.
    for (std::string_view name : {wave::Drop, wave::Del, wave::Pause, wave::FlyUp, wave::Break}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(output->PlayResource(name, SoundMode::CutOff));
        EXPECT_EQ(output->NowPlaying(), name);
    }
    // An unknown name is refused and leaves the last effect, Break, as the current one.
    EXPECT_FALSE(output->PlayResource("ID_WAVENONE", SoundMode::CutOff));
    EXPECT_EQ(output->NowPlaying(), wave::Break);
}

// An effect that only plays into silence gives way to one still playing; any other
// request cuts it off.
TEST_F(SdlWaveOutputTest, NoStopIsDroppedWhileAnotherPlaysAndOthersCutOff)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    ASSERT_TRUE(output->PlayResource(wave::Break, SoundMode::CutOff));  // one second long
    // OnlyIfSilent is refused because Break is still playing, and Break stays current.
    EXPECT_FALSE(output->PlayResource(wave::Drop, SoundMode::OnlyIfSilent));
    EXPECT_EQ(output->NowPlaying(), wave::Break);

    EXPECT_TRUE(output->PlayResource(wave::Del, SoundMode::CutOff));
    EXPECT_EQ(output->NowPlaying(), wave::Del);
    EXPECT_TRUE(output->PlayResource(wave::Pause, SoundMode::CutOff));
    EXPECT_EQ(output->NowPlaying(), wave::Pause);

    // Once the effect has ended, it plays as usual.
    ASSERT_TRUE(WaitFor([&] { return Silent(); }, 5s));
    EXPECT_TRUE(output->PlayResource(wave::Drop, SoundMode::OnlyIfSilent));
    EXPECT_EQ(output->NowPlaying(), wave::Drop);
}

// The effects switch of the options menu: off, nothing sounds, yet the pause command
// still pauses and resumes the match.
TEST_F(SdlWaveOutputTest, PauseWorksWithTheEffectsSwitchEitherWay)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "effects on" : "effects off");
        NoJoysticks joysticks;
        FakeMainWindow window(*output, joysticks);
        MemoryIniFile settings;
        window.StartMatch(settings);
        // Waits until any sound from starting the match has ended, so the NowPlaying checks below
        // see only what the pause command plays.
        ASSERT_TRUE(WaitFor([&] { return Silent(); }, 5s));
        window.form.Sound().soundEnabled = soundOn;

        window.form.ChoosePause();
        EXPECT_TRUE(window.Paused());
        EXPECT_FALSE(window.view.TimerEnabled(Timer::Main));
        EXPECT_EQ(window.form.Caption(), "Vozerore! 2 - Pause");
        // With the switch off, nothing is reported as playing, although the pause still takes
        // effect.
        EXPECT_EQ(output->NowPlaying(), soundOn ? std::optional(wave::Pause) : std::nullopt);

        window.form.ChoosePause();
        EXPECT_FALSE(window.Paused());
        EXPECT_TRUE(window.view.TimerEnabled(Timer::Main));
        // Resuming leaves Pause as the current effect when effects are on, and nothing when they
        // are off.
        EXPECT_EQ(output->NowPlaying(), soundOn ? std::optional(wave::Pause) : std::nullopt);
    }
}

TEST_F(SdlWaveOutputTest, NothingSoundsWhileTheSwitchIsOff)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    // Play returns -1 for every effect while soundEnabled is false.
    SoundEffects effects(*output);
    effects.soundEnabled = false;
    for (const SoundEffect effect :
         {SoundEffect::Drop, SoundEffect::Erase, SoundEffect::Pause, SoundEffect::FlyUp, SoundEffect::Break})
        EXPECT_EQ(effects.Play(effect), -1);
    EXPECT_TRUE(Silent());
    std::this_thread::sleep_for(300ms);  // let the device record a stretch of output
    CloseSound();
    // The recording must be exactly zero throughout, not merely quiet.
    EXPECT_EQ(PeakOfRecording(Recording()), 0);
}

// A machine without any sound device: the game starts, plays and exits silently, and
// the music says once why it cannot play and turns itself off for this run.
TEST(NoSoundDevice, EverythingKeepsWorkingSilently)
{
    // An unknown driver name makes AudioOpen fail, which stands for a machine without a sound
    // device.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-sound-driver");
    SdlSystem system;
    EXPECT_FALSE(system.AudioOpen());
    EXPECT_FALSE(system.AudioError().empty());

    SdlWaveOutput output(system);
    EXPECT_FALSE(output.PlayResource(wave::Del, SoundMode::CutOff));
    EXPECT_FALSE(output.NowPlaying());

    NoJoysticks joysticks;
    FakeMainWindow window(output, joysticks);
    MemoryIniFile settings;
    window.StartMatch(settings);
    window.form.ChoosePause();
    EXPECT_TRUE(window.Paused());

    // Records what the music code does to its menu; mark starts at 2 so that a reset to 0 is
    // visible.
    struct Menu final : MusicMenu {
        void MarkMusicEntry(int tag) override { mark = tag; }
        void ShowMusicMessage(const std::string& text) override { messages.push_back(text); }
        int mark = 2;
        std::vector<std::string> messages;
    } menu;
    TempFolder folder;
    // The MIDI file is copied into the temp folder, which is the only folder the music searches.
    folder.Write("ORIGINAL.MID", ReadBytes(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music/ORIGINAL.MID"));
    SdlMidiDevice device(system);
    BackgroundMusic music(window.records.options, device, menu, {folder.Path()});
    window.records.options.SelectBGM = 1;
    music.Start();
    // Exactly one message: the failure is reported once and is not repeated.
    ASSERT_EQ(menu.messages.size(), 1u);
    EXPECT_EQ(menu.messages[0], kNoSoundDeviceMessage) << "in the player's words, not SDL's";
    EXPECT_EQ(window.records.options.SelectBGM, 0);
    EXPECT_EQ(menu.mark, 0);
    // A timer tick and Close must still run quietly after the music has turned itself off.
    music.MidiTimer();
    music.Close();
    window.form.FormDestroy(settings);
    // FormDestroy writes the settings; the default of -1 tells a missing key apart from a stored
    // one.
    EXPECT_EQ(settings.ReadInteger(kSection, "SelectBGM", -1), 1) << "the stored choice survives a silent run";
}
