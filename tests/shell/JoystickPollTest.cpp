/*
 * Checks how a JoystickBinding is filled from a fake driver: QueryJoystick records the device and
 * its calibration, PollJoystick turns stick positions and button bits into hit flags, and
 * ClearJoystickHits resets those flags. Each test polls and clears in turn, the same way the game
 * does between timer ticks. The PauseButton tests run a MainForm on fake platform parts and check
 * that a pause press reaches the joystick timer even when the game tick's own poll sees it first,
 * and that a press left over from a paused match does not carry into the next one.
 */
#include <gtest/gtest.h>

#include "shell/Settings.h"
#include "runner/SimRunner.h"
#include "shell/Joystick.h"
#include "../support/FakeJoysticks.h"

namespace {

// Every test starts from an enabled binding calibrated on device 0.
struct Poll : ::testing::Test {
    FakeJoysticks driver;
    JoystickBinding binding;
    void SetUp() override
    {
        binding.enabled = true;
        ASSERT_TRUE(QueryJoystick(driver, binding, 0));
    }
};

TEST_F(Poll, QueryRecordsTheCalibration)
{
    EXPECT_EQ(binding.deviceId, 0);
    // The fake driver reports 32767 as the stick's x centre.
    EXPECT_EQ(binding.xCenter, 32767u);
    // With no device connected the query fails, yet it still records the requested id.
    driver.connected = 0;
    EXPECT_FALSE(QueryJoystick(driver, binding, 1));
    EXPECT_EQ(binding.deviceId, 1);
    EXPECT_EQ(binding.xCenter, 32767u) << "a failed query keeps the old calibration";
}

TEST_F(Poll, AStickHeldLeftHitsAtOnceThenAfterFourQuietPolls)
{
    // x = 0 holds the stick fully left.
    driver.position.x = 0;
    std::vector<int> hits;
    for (int poll = 1; poll <= 10; ++poll) {
        PollJoystick(driver, binding);
        if (binding.moveLeftHit)
            hits.push_back(poll);
        ClearJoystickHits(binding);
    }
    // The first poll hits, polls 2 to 5 stay quiet, and from poll 6 on every poll repeats the
    // move.
    EXPECT_EQ(hits, (std::vector<int>{1, 6, 7, 8, 9, 10}));
    // Returning to the centre resets the repeat counter, so the next push hits at once.
    driver.position.x = 32767;
    PollJoystick(driver, binding);
    EXPECT_EQ(binding.leftRepeat, 0);
}

TEST_F(Poll, ThresholdsReadLeftRightAndDown)
{
    // Left triggers at x 16382 but not 16383, right at 49151 but not 49150, and down at y 49151; y
    // = 0 (up) triggers nothing.
    struct Case {
        std::uint32_t x, y;
        bool left, right, down;
    } cases[] = {{16382, 32767, true, false, false}, {16383, 32767, false, false, false},
                 {49151, 32767, false, true, false}, {49150, 32767, false, false, false},
                 {32767, 49151, false, false, true}, {32767, 0, false, false, false}};
    for (const Case& c : cases) {
        // Repeat counters and hits are cleared so that each case is read as a fresh first push.
        binding.leftRepeat = binding.rightRepeat = 0;
        ClearJoystickHits(binding);
        driver.position = {c.x, c.y, 0};
        PollJoystick(driver, binding);
        EXPECT_EQ(binding.moveLeftHit, c.left) << c.x << "," << c.y;
        EXPECT_EQ(binding.moveRightHit, c.right) << c.x << "," << c.y;
        EXPECT_EQ(binding.dropHit, c.down) << c.x << "," << c.y;
    }
}

TEST_F(Poll, AHeldButtonHitsOncePerPress)
{
    // Button numbers count from 1: button 1 is bit 0x1 and button 16 is bit 0x8000, so 0x8001
    // presses both.
    binding.turnLeftButton = 1;
    binding.pauseButton = 16;
    binding.quickTurnButton = 0;
    std::vector<bool> turns, pauses;
    const std::uint32_t states[] = {0, 0x8001, 0x8001, 0x8001, 0, 0x8001};
    for (std::uint32_t state : states) {
        driver.position.buttons = state | 0x4;  // button 3 held all along
        PollJoystick(driver, binding);
        turns.push_back(binding.turnLeftHit);
        pauses.push_back(binding.pauseHit);
        EXPECT_FALSE(binding.quickTurnHit) << "button number 0 never hits";
        ClearJoystickHits(binding);
    }
    // A hit comes only on the poll where the button goes from up to down: polls 2 and 6.
    EXPECT_EQ(turns, (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_EQ(pauses, turns);
}

TEST_F(Poll, ButtonNumbersOutsideTheListsNeverHit)
{
    // Numbers outside 1 to 16 match no bit, even when all 16 buttons go from up to down.
    for (int button : {-1, 17, 40}) {
        binding.turnRightButton = button;
        driver.position.buttons = 0;
        PollJoystick(driver, binding);
        driver.position.buttons = 0xFFFF;
        PollJoystick(driver, binding);
        EXPECT_FALSE(binding.turnRightHit) << button;
    }
}

TEST_F(Poll, ADisabledOrMissingJoystickOnlyClearsTheHits)
{
    // A disabled binding, and then a missing device, must clear pending hits without reading new
    // ones.
    binding.moveLeftHit = binding.pauseHit = true;
    binding.enabled = false;
    driver.position.x = 0;
    PollJoystick(driver, binding);
    EXPECT_FALSE(binding.moveLeftHit);
    EXPECT_FALSE(binding.pauseHit);

    binding.enabled = true;
    driver.connected = 0;
    binding.dropHit = true;
    PollJoystick(driver, binding);
    EXPECT_FALSE(binding.dropHit);
}

// The game side of the window with player 1's stick on a pad whose button 4 pauses.
struct PauseButton : ::testing::Test {
    // Bit 3 is button 4, the pause button set in SetUp.
    static constexpr std::uint32_t kPauseDown = 1u << 3;

    FakeJoysticks driver;
    GameRecords records;
    HeadlessView view;
    TextLabels labels;
    NullBoardCanvas canvas;
    ScriptedKeyboard keys;
    RecordedWaves waves;
    MainForm form{records, Platform{view, labels, canvas, keys, driver, waves}};

    // One player with the stick enabled and pause on button 4; the match is then ticked until its
    // opening ends.
    void SetUp() override
    {
        MemoryIniFile settings;
        settings.WriteInteger(kSection, "Players", 1);
        settings.WriteBool(kJoySection, "1PEnabled", true);
        settings.WriteInteger(kJoySection, "1PPause", 4);
        form.FormCreate(settings);
        form.ChooseStart();
        form.tmrJoystickTimer();  // the button is seen up: the next press counts
        while (form.Game().isStarting)
            form.MainTimer();
    }
    bool Paused() const { return view.MenuChecked(MenuItem::Pause); }
};

// The game tick polls the pad too. When its poll sees the press first, the pause must
// still reach the joystick timer: the tick consumes only the moves and turns.
TEST_F(PauseButton, APressSeenFirstByTheTickStillPauses)
{
    struct Case {
        const char* what;
        int eraseTimer;  // the board flashing (cleared without reading inputs) or not
        bool busy;       // cells settling
    };
    for (const Case& c : {Case{"pair in play", 0, false}, Case{"board flashing", 3, false},
                          Case{"cells settling", 0, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Paused());
        form.Game().board1P.eraseTimer = c.eraseTimer;
        form.Game().board1P.busy = c.busy;
        driver.position.buttons = kPauseDown;
        // The tick polls first and sees the press; the joystick timer must still act on it.
        form.MainTimer();
        form.tmrJoystickTimer();
        ASSERT_TRUE(Paused());
        EXPECT_FALSE(records.keys.joystick[0].pauseHit) << "the timer consumed it";

        // After a release, further polls must not pause again; only a new press resumes.
        driver.position.buttons = 0;
        form.tmrJoystickTimer();
        form.tmrJoystickTimer();
        EXPECT_TRUE(Paused()) << "one press, one pause";
        driver.position.buttons = kPauseDown;
        form.tmrJoystickTimer();
        EXPECT_FALSE(Paused());
        driver.position.buttons = 0;
        form.tmrJoystickTimer();
        // Restores the board so that the next case starts from a pair in play.
        form.Game().board1P.eraseTimer = 0;
        form.Game().board1P.busy = false;
    }
}

// While the joystick timer is off (F2 answered No during a pause, then F9), a press
// that only the tick sees cannot pause; it must not pause the next match either.
TEST_F(PauseButton, APressLeftOverFromBeforeAStartDoesNotPauseTheNewMatch)
{
    // Pause, decline the restart and resume from the menu: the match runs, but the joystick timer
    // stays off.
    form.ChoosePause();
    view.answer = false;
    form.ChooseStart();
    form.ChoosePause();
    ASSERT_FALSE(Paused());
    ASSERT_FALSE(view.TimerEnabled(Timer::Joystick));
    // A press and release that only the game ticks see.
    driver.position.buttons = kPauseDown;
    form.MainTimer();
    driver.position.buttons = 0;
    form.MainTimer();
    EXPECT_FALSE(Paused());

    view.answer = true;
    // The first joystick poll of the new match must not act on the earlier press.
    form.ChooseStart();
    ASSERT_TRUE(view.TimerEnabled(Timer::Joystick));
    form.tmrJoystickTimer();
    EXPECT_FALSE(Paused());
}

}  // namespace
