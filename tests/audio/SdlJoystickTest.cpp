// The joystick driver on SDL's virtual joysticks, and the game reading it.
#include <SDL.h>

#include <set>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FakeMainWindow.h"
#include "core/Settings.h"
#include "core/Joystick.h"
#include "sdl/SdlJoystickDriver.h"
#include "sdl/SdlSystem.h"

namespace {

constexpr int kAxes = 2;
constexpr int kButtons = 16;

// One virtual game pad plugged in as SDL's first joystick. The test moves its stick
// and presses its buttons through a handle of its own.
class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system_.JoysticksReady());
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is plugged in";
        Plug();
    }
    void TearDown() override { Unplug(); }

    void Plug()
    {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
        ASSERT_EQ(index, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(index);
        ASSERT_NE(pad_, nullptr) << SDL_GetError();
        padInstance_ = SDL_JoystickInstanceID(pad_);
    }
    void Unplug()
    {
        if (pad_ == nullptr)
            return;
        SDL_JoystickClose(pad_);
        pad_ = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == padInstance_)
                SDL_JoystickDetachVirtual(index);
    }
    void Stick(Sint16 x, Sint16 y)
    {
        SDL_JoystickSetVirtualAxis(pad_, 0, x);
        SDL_JoystickSetVirtualAxis(pad_, 1, y);
    }
    // Button n (1 … 16) down or up.
    void Button(int number, bool down) { SDL_JoystickSetVirtualButton(pad_, number - 1, down ? 1 : 0); }

    // Player 1's joystick record, enabled and calibrated on device 0.
    JoystickBinding Calibrated()
    {
        JoystickBinding binding;
        binding.enabled = true;
        EXPECT_TRUE(QueryJoystick(driver_, binding, 0));
        return binding;
    }

    SdlSystem system_;
    SdlJoystickDriver driver_{system_};
    SDL_Joystick* pad_ = nullptr;
    SDL_JoystickID padInstance_ = -1;
};

}  // namespace

TEST_F(SdlJoystickTest, ReportsWindowsStyleRangesPositionAndButtons)
{
    JoystickCaps caps;
    ASSERT_TRUE(driver_.GetCaps(0, caps));
    EXPECT_EQ(caps.xMin, 0u);
    EXPECT_EQ(caps.xMax, 65535u);
    EXPECT_EQ(caps.yMin, 0u);
    EXPECT_EQ(caps.yMax, 65535u);

    struct Case {
        Sint16 x, y;
        std::uint32_t expectedX, expectedY;
    };
    for (const Case& c : {Case{-32768, 32767, 0, 65535}, Case{0, 0, 32768, 32768}, Case{32767, -32768, 65535, 0},
                          Case{-16384, 100, 16384, 32868}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", y " << c.y);
        Stick(c.x, c.y);
        JoystickPosition position;
        ASSERT_TRUE(driver_.GetPosition(0, position));
        EXPECT_EQ(position.x, c.expectedX);
        EXPECT_EQ(position.y, c.expectedY);
    }

    for (const std::set<int>& pressed : {std::set<int>{}, std::set<int>{1}, std::set<int>{2, 16}, std::set<int>{4, 9}}) {
        std::uint32_t expected = 0;
        for (int number = 1; number <= kButtons; ++number) {
            Button(number, pressed.count(number) != 0);
            if (pressed.count(number) != 0)
                expected |= 1u << (number - 1);
        }
        JoystickPosition position;
        ASSERT_TRUE(driver_.GetPosition(0, position));
        EXPECT_EQ(position.buttons, expected);
    }
}

// Held left, the stick moves the pair at once, waits four polls, then repeats on
// every poll; the game clears the hits after each poll.
TEST_F(SdlJoystickTest, StickHeldLeftForTenPollsHitsOnOneAndSixToTen)
{
    JoystickBinding binding = Calibrated();
    EXPECT_EQ(binding.xCenter, 32767u);
    Stick(-32768, 0);
    std::set<int> hits, otherHits;
    for (int poll = 1; poll <= 10; ++poll) {
        PollJoystick(driver_, binding);
        if (binding.moveLeftHit)
            hits.insert(poll);
        if (binding.moveRightHit || binding.dropHit)
            otherHits.insert(poll);
        ClearJoystickHits(binding);
    }
    EXPECT_EQ(hits, (std::set<int>{1, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(otherHits.empty());

    // Released and pushed again: at once again.
    Stick(0, 0);
    PollJoystick(driver_, binding);
    EXPECT_FALSE(binding.moveLeftHit);
    Stick(-32768, 0);
    PollJoystick(driver_, binding);
    EXPECT_TRUE(binding.moveLeftHit);
}

// A held button hits once per press; button number 0 ("None") never hits.
TEST_F(SdlJoystickTest, ButtonsHitOncePerPress)
{
    struct Case {
        const char* what;
        int chosenButton;  // the turn-left button of the record
        std::set<int> expectedHits;
    };
    // Polls 1 … 8 with the pad's button 3 (and every other) up, down, down, down, up,
    // down, down, up.
    const bool down[] = {false, true, true, true, false, true, true, false};
    for (const Case& c : {Case{"button 3", 3, {2, 6}}, Case{"no button", 0, {}}}) {
        SCOPED_TRACE(c.what);
        JoystickBinding binding = Calibrated();
        binding.turnLeftButton = c.chosenButton;
        std::set<int> hits;
        for (int poll = 1; poll <= 8; ++poll) {
            for (int number = 1; number <= kButtons; ++number)
                Button(number, down[poll - 1]);
            PollJoystick(driver_, binding);
            if (binding.turnLeftHit)
                hits.insert(poll);
            ClearJoystickHits(binding);
        }
        EXPECT_EQ(hits, c.expectedHits);
    }
}

// The pause button pauses and resumes through the joystick timer; holding it does
// not toggle again.
TEST_F(SdlJoystickTest, PauseButtonPausesAndResumesThroughTheJoystickTimer)
{
    SilentWaveOutput silence;
    RecordingWaves waves(silence);
    FakeMainWindow window(waves, driver_);
    MemoryIniFile settings;
    settings.WriteBool(kJoySection, "1PEnabled", true);
    settings.WriteInteger(kJoySection, "1PPause", 4);
    window.StartMatch(settings);
    ASSERT_TRUE(window.view.TimerEnabled(Timer::Joystick));

    struct Step {
        bool pauseDown;
        bool expectedPaused;
    };
    const Step steps[] = {{false, false}, {true, true}, {true, true}, {true, true},
                          {false, true},  {true, false}, {false, false}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "timer event " << i + 1);
        Button(4, steps[i].pauseDown);
        window.form.tmrJoystickTimer();
        EXPECT_EQ(window.Paused(), steps[i].expectedPaused);
        EXPECT_EQ(window.view.TimerEnabled(Timer::Main), !steps[i].expectedPaused);
        EXPECT_FALSE(window.records.keys.joystick[0].pauseHit);
    }
    EXPECT_EQ(std::count(waves.requested.begin(), waves.requested.end(), std::string(wave::Pause)), 2);
}

// Unplugged, the device stops answering: the query fails and keeps the calibration,
// a poll only clears the hits. Plugged in again, it answers again.
TEST_F(SdlJoystickTest, AnUnpluggedDeviceDoesNotAnswer)
{
    JoystickBinding binding = Calibrated();
    JoystickBinding missing;
    EXPECT_FALSE(QueryJoystick(driver_, missing, 1));  // nothing on device 1
    EXPECT_EQ(missing.deviceId, 1);

    Unplug();
    EXPECT_FALSE(QueryJoystick(driver_, binding, 0));
    EXPECT_EQ(binding.deviceId, 0);
    EXPECT_EQ(binding.xMax, 65535u);
    EXPECT_EQ(binding.xCenter, 32767u);
    binding.moveLeftHit = binding.turnLeftHit = binding.pauseHit = true;
    PollJoystick(driver_, binding);
    EXPECT_FALSE(binding.moveLeftHit || binding.turnLeftHit || binding.pauseHit);

    Plug();
    EXPECT_TRUE(QueryJoystick(driver_, binding, 0));
    Stick(-32768, 0);
    PollJoystick(driver_, binding);
    EXPECT_TRUE(binding.moveLeftHit);
}

TEST(SdlJoystickDevices, OnlyDevicesZeroAndOneExist)
{
    SdlSystem system;
    SdlJoystickDriver driver(system);
    JoystickCaps caps;
    JoystickPosition position;
    for (int device : {-1, 2, 15}) {
        EXPECT_FALSE(driver.GetCaps(device, caps));
        EXPECT_FALSE(driver.GetPosition(device, position));
    }
}
