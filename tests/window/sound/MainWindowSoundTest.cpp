// The main window with its real sound: SDL effects, joysticks and music behind the
// menu, recorded by SDL's disk driver (or with no sound device at all).
#include <chrono>
#include <functional>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../sdl/AudioTestSupport.h"
#include "../../support/ModalWindows.h"
#include "shell/Settings.h"
#include "window/TfrmMain.h"
#include "shell/BackgroundMusic.h"
#include "window/MainWindowSound.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"
#include "sdl/SdlWaveOutput.h"

using namespace std::chrono_literals;

namespace {

std::unique_ptr<IniFile> SettingsWithMusic(int selectBGM)
{
    auto settings = std::make_unique<MemoryIniFile>();
    settings->WriteInteger(kSection, "SelectBGM", selectBGM);
    settings->WriteInteger(kSection, "Players", 1);
    return settings;
}


int MarkedMusicEntry(TfrmMain& window)
{
    const MainMenu& m = window.Menu();
    int marked = -1;
    for (int tag = 0; const QAction* entry : {m.mnuSelBGM0, m.mnuSelBGM1, m.mnuSelBGM2}) {
        if (window.Marked(entry))
            marked = tag;
        ++tag;
    }
    return marked;
}

// The window's music timer, which restarts a piece at its end, runs only while a
// piece is open: without music the game never wakes for it.
bool MusicTimerRuns(TfrmMain& window)
{
    const auto* timer = window.findChild<QTimer*>(QStringLiteral("tmrMidi"));
    return timer != nullptr && timer->isActive();
}

// Lets the event loop run until the condition holds; false after the limit.
bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class WindowSoundTest : public ::testing::Test {
protected:
    TempFolder folder_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file_{"SDL_DISKAUDIOFILE", (folder_.Path() / "mix.raw").string()};
};

}  // namespace

// The music beside the test program (copied there by the build) plays from the start.
TEST_F(WindowSoundTest, StartUpPlaysTheStoredPieceAndMarksItsEntry)
{
    struct Case {
        int selectBGM;
        bool playing;
        int mark;
    };
    for (const Case& c : {Case{0, false, 0}, Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 2}}) {
        SCOPED_TRACE(c.selectBGM);
        MessageBoxAnswerer boxes;
        TfrmMain window(SettingsWithMusic(c.selectBGM));
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(window.Sound().Midi().IsPlaying(), c.playing);
        EXPECT_EQ(MusicTimerRuns(window), c.playing);
        EXPECT_EQ(MarkedMusicEntry(window), c.mark);
        EXPECT_EQ(window.Records().options.SelectBGM, c.selectBGM);
    }
}

// The first start plays the piece live and renders it into the user's cache folder;
// the next start plays the rendering.
TEST_F(WindowSoundTest, TheSecondStartPlaysTheRenderedPiece)
{
    ScopedEnvironment cache("XDG_CACHE_HOME", (folder_.Path() / "cache").string());
    {
        TfrmMain window(SettingsWithMusic(1));
        EXPECT_EQ(window.Sound().Midi().PlaysFrom(), SdlMidiDevice::Source::Synthesiser);
        ASSERT_TRUE(WaitFor([&] { return !window.Sound().Midi().IsRendering(); }, 30s));
    }
    TfrmMain window(SettingsWithMusic(1));
    EXPECT_EQ(window.Sound().Midi().PlaysFrom(), SdlMidiDevice::Source::Rendering);
    EXPECT_TRUE(window.Sound().Midi().IsPlaying());
}

TEST_F(WindowSoundTest, MusicEntriesSwitchAndStopThePiece)
{
    TfrmMain window(SettingsWithMusic(1));
    const MainMenu& m = window.Menu();
    struct Step {
        QAction* entry;
        bool playing;
        int mark;
    };
    for (const Step& step : {Step{m.mnuSelBGM2, true, 2}, Step{m.mnuSelBGM0, false, 0}, Step{m.mnuSelBGM0, false, 0},
                             Step{m.mnuSelBGM1, true, 1}}) {
        SCOPED_TRACE(step.entry->text().toStdString());
        step.entry->trigger();
        EXPECT_EQ(window.Sound().Midi().IsPlaying(), step.playing);
        EXPECT_EQ(MusicTimerRuns(window), step.playing);
        EXPECT_EQ(MarkedMusicEntry(window), step.mark);
        EXPECT_EQ(window.Records().options.SelectBGM, step.mark);
    }
    window.close();
    EXPECT_FALSE(window.Sound().Midi().IsPlaying());
    EXPECT_FALSE(MusicTimerRuns(window));
    EXPECT_EQ(window.Records().options.SelectBGM, 1);  // saved for the next start
}

// In a match the landing thud sounds, and the pause chime on F9; with the effects
// switched off nothing sounds but the game still pauses.
TEST_F(WindowSoundTest, EffectsSoundAtTheirEventsUnlessSwitchedOff)
{
    TfrmMain window(SettingsWithMusic(0));
    auto& waves = dynamic_cast<SdlWaveOutput&>(window.Sound().Waves());
    const MainMenu& m = window.Menu();
    m.mnuStart->trigger();
    std::set<std::string_view> heard;
    for (int tick = 0; tick < 2000 && heard.count(wave::Drop) == 0; ++tick) {
        window.Form().MainTimer();
        if (const auto playing = waves.NowPlaying())
            heard.insert(*playing);
    }
    EXPECT_TRUE(heard.count(wave::Drop));

    ASSERT_TRUE(WaitFor([&] { return !waves.NowPlaying(); }, 5s));
    m.mnuPause->trigger();
    EXPECT_TRUE(window.Marked(m.mnuPause));
    EXPECT_EQ(waves.NowPlaying(), wave::Pause);

    ASSERT_TRUE(WaitFor([&] { return !waves.NowPlaying(); }, 5s));
    m.mnuWave->trigger();
    EXPECT_FALSE(window.Form().Sound().soundEnabled);
    m.mnuPause->trigger();
    EXPECT_FALSE(window.Marked(m.mnuPause));
    EXPECT_FALSE(waves.NowPlaying());
}

// No sound device: the window still starts and says once, in Japanese and centred on
// the window once it is on screen, that the game plays without sound; the music
// switches to "BGMなし(&N)" and the window closes normally.
TEST(WindowWithoutSound, StartsSilentlyAndSaysWhyOnceOverTheWindow)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-sound-driver");
    for (const int selectBGM : {2, 0}) {
        SCOPED_TRACE(testing::Message() << "SelectBGM " << selectBGM);
        MessageBoxAnswerer boxes;
        TfrmMain window(SettingsWithMusic(selectBGM));
        EXPECT_TRUE(boxes.shown.empty()) << "nothing before the window is there";
        window.show();
        window.move(40, 30);  // away from the screen's centre, where a box without a window goes
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.shown.empty(); }, 5s));
        ProcessEventsUntil([] { return false; }, 100ms);  // no second box follows
        ASSERT_EQ(boxes.shown.size(), 1u);
        const SeenBox& box = boxes.shown[0];
        EXPECT_EQ(box.title, "Vozerore! 2");
        EXPECT_EQ(box.text.toStdString(), kNoSoundDeviceMessage);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_TRUE(box.overVisibleWindow);
        EXPECT_LE((box.centre - box.windowCentre).manhattanLength(), 2);
        EXPECT_EQ(MarkedMusicEntry(window), 0);
        EXPECT_EQ(window.Records().options.SelectBGM, 0);
        EXPECT_FALSE(MusicTimerRuns(window));

        window.Menu().mnuStart->trigger();
        window.Form().MainTimer();
        window.Menu().mnuPause->trigger();
        EXPECT_TRUE(window.Marked(window.Menu().mnuPause));
        window.Sound().MidiTimer();
        window.close();
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

// A piece chosen that cannot play leaves the music off, and its timer with it.
TEST(WindowWithoutSound, APieceThatCannotPlayLeavesTheMusicTimerStill)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-sound-driver");
    MessageBoxAnswerer boxes;
    TfrmMain window(SettingsWithMusic(0));
    window.Menu().mnuSelBGM2->trigger();
    EXPECT_EQ(MarkedMusicEntry(window), 0);
    EXPECT_FALSE(MusicTimerRuns(window));
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
