// The joystick driver on SDL's virtual joysticks, and the game reading it.
#include <SDL.h>

#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FakeMainWindow.h"
#include "shell/Settings.h"
#include "shell/Joystick.h"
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

namespace {

// A virtual game pad of its own make, plugged in and pulled out by the test. Each
// plug-in is a new device for SDL (a new instance id).
class VirtualPad {
public:
    VirtualPad(Uint16 vendor, const char* name) : vendor_(vendor), name_(name) {}
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Plug()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = kAxes;
        desc.nbuttons = kButtons;
        desc.vendor_id = vendor_;
        desc.product_id = 1;
        desc.name = name_;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        handle_ = SDL_JoystickOpen(index);
        ASSERT_NE(handle_, nullptr) << SDL_GetError();
        instance_ = SDL_JoystickInstanceID(handle_);
    }
    void Unplug()
    {
        if (handle_ == nullptr)
            return;
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == instance_)
                SDL_JoystickDetachVirtual(index);
    }
    // The stick's x: all the way left (−1), centred (0) or right (1).
    void Stick(int x) { SDL_JoystickSetVirtualAxis(handle_, 0, static_cast<Sint16>(x < 0 ? -32768 : x > 0 ? 32767 : 0)); }

private:
    Uint16 vendor_;
    const char* name_;
    SDL_Joystick* handle_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

// What a device reads: its stick's x as −1, 0 or 1, or nothing when it does not answer.
std::optional<int> StickOf(SdlJoystickDriver& driver, int device)
{
    JoystickPosition position;
    if (!driver.GetPosition(device, position))
        return std::nullopt;
    return position.x < 16384 ? -1 : position.x > 49151 ? 1 : 0;
}

struct HotPlugStep {
    const char* what;
    std::function<void()> action;
    std::optional<int> device0, device1;
};

void RunHotPlugSteps(SdlJoystickDriver& driver, const std::vector<HotPlugStep>& steps)
{
    for (const HotPlugStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(StickOf(driver, 0), step.device0);
        EXPECT_EQ(StickOf(driver, 1), step.device1);
    }
}

}  // namespace

// Unplugging player 1's pad must not hand player 2's pad to player 1: each player stays
// on its own device, and a pad that is away reads as no input until it comes back.
TEST(SdlJoystickHotPlug, EachPlayerKeepsItsOwnPadAcrossUnplugAndReplug)
{
    SdlSystem system;
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is plugged in";
    SdlJoystickDriver driver(system);
    VirtualPad first(0x1111, "first pad"), second(0x2222, "second pad");
    const auto left = [&] { first.Stick(-1); };
    const auto right = [&] { second.Stick(1); };
    RunHotPlugSteps(driver, {
        {"both plugged in", [&] { first.Plug(); second.Plug(); left(); right(); }, -1, 1},
        {"player 1's pad pulled out", [&] { first.Unplug(); }, std::nullopt, 1},
        {"still away", [] {}, std::nullopt, 1},
        {"player 2's pad out and in again", [&] { second.Unplug(); second.Plug(); right(); }, std::nullopt, 1},
        {"player 1's pad back", [&] { first.Plug(); left(); }, -1, 1},
        {"both out", [&] { first.Unplug(); second.Unplug(); }, std::nullopt, std::nullopt},
        {"player 2's pad back first", [&] { second.Plug(); right(); }, std::nullopt, 1},
        {"then player 1's", [&] { first.Plug(); left(); }, -1, 1},
    });
}

// A pad plugged in while a player has none goes to the first such player.
TEST(SdlJoystickHotPlug, APadPluggedInLaterGoesToAPlayerWithoutOne)
{
    SdlSystem system;
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is plugged in";
    SdlJoystickDriver driver(system);
    VirtualPad first(0x1111, "first pad"), second(0x2222, "second pad"), spare(0x3333, "spare pad");
    RunHotPlugSteps(driver, {
        {"none yet", [] {}, std::nullopt, std::nullopt},
        {"one pad", [&] { first.Plug(); first.Stick(-1); }, -1, std::nullopt},
        {"a second pad", [&] { second.Plug(); second.Stick(1); }, -1, 1},
        {"player 1's pad replaced by another", [&] { first.Unplug(); spare.Plug(); spare.Stick(1); }, 1, 1},
        {"the old pad back: both seats are taken", [&] { first.Plug(); first.Stick(-1); }, 1, 1},
    });
}
