/*
 * Checks the main window's reactions to its menu commands through a SimRunner, whose HeadlessView
 * records the timer states, menu checks, questions asked and the canned answer. The commands
 * (start, pause, players, dialogs and exit) drive the view's timers and the form's records, and
 * the tests read back captions, options and board settings. The fixture's helpers only report
 * whether the main and joystick timers are running.
 */
#include <gtest/gtest.h>

#include "shell/Settings.h"
#include "runner/SimRunner.h"

namespace {

struct WindowLogic : ::testing::Test {
    SimRunner runner;
    HeadlessView& view = runner.View();

    bool MainTimer() const { return view.TimerEnabled(Timer::Main); }
    bool JoystickTimer() const { return view.TimerEnabled(Timer::Joystick); }
    MainForm& Form() { return runner.Form(); }
};

TEST_F(WindowLogic, StartUpLeavesTheWindowIdle)
{
    // The option is set before Boot, so start-up reads it.
    runner.SetOption("Players", 1);
    runner.Boot();
    EXPECT_FALSE(MainTimer());
    EXPECT_FALSE(JoystickTimer());
    EXPECT_FALSE(view.MenuEnabled(MenuItem::Pause));
    EXPECT_TRUE(view.MenuChecked(MenuItem::OnePlayer));
    EXPECT_FALSE(view.MenuChecked(MenuItem::TwoPlayers));
    EXPECT_EQ(Form().Caption(), "Vozerore! 2");
    EXPECT_EQ(Form().Records().options.Players, 1);
    // The dump is JSON, and the bonus label shows its start-up text.
    EXPECT_NE(runner.Dump().find("\"lbl1pBonus\":\"Vozerore!2\""), std::string::npos);
}

TEST_F(WindowLogic, StartAsksOnlyDuringAMatch)
{
    runner.Boot();
    Form().ChooseStart();
    EXPECT_TRUE(view.questions.empty()) << "no match in progress: starts at once";
    EXPECT_TRUE(MainTimer());
    EXPECT_TRUE(JoystickTimer());
    EXPECT_TRUE(view.MenuEnabled(MenuItem::Pause));

    // The view answers every question with this value; No declines the restart.
    view.answer = false;
    Form().ChooseStart();
    EXPECT_EQ(view.questions, std::vector<std::string>{"はじめからやり直しますか？"});
    EXPECT_TRUE(MainTimer()) << "No lets a running match go on";
    EXPECT_TRUE(JoystickTimer());

    // Declining a restart during a pause keeps the pause.
    Form().ChoosePause();
    Form().ChooseStart();
    EXPECT_FALSE(MainTimer()) << "No leaves a paused match paused";
    EXPECT_FALSE(JoystickTimer()) << "and the joystick timer off until the next start";
    EXPECT_TRUE(view.MenuChecked(MenuItem::Pause));

    view.answer = true;
    // Ticks sent while paused do not advance the tick counter, so the count taken here is the
    // count at the restart.
    runner.Tick(5, {});
    const std::int64_t ticks = runner.Ticks();
    Form().ChooseStart();
    EXPECT_TRUE(MainTimer());
    EXPECT_FALSE(view.MenuChecked(MenuItem::Pause));
    EXPECT_EQ(Form().Caption(), "Vozerore! 2");
    // A confirmed start restarts from the opening.
    EXPECT_TRUE(Form().Game().isStarting);
    EXPECT_EQ(runner.Ticks(), ticks) << "a paused match does not tick";
}

TEST_F(WindowLogic, PauseTogglesTheGameTimerButNotTheJoystickTimer)
{
    runner.Boot();
    Form().ChoosePause();
    EXPECT_FALSE(view.MenuChecked(MenuItem::Pause)) << "disabled outside a match";
    Form().ChooseStart();
    // Dump also clears the recorded sounds.
    runner.Dump();  // forget earlier sounds

    Form().ChoosePause();
    EXPECT_TRUE(view.MenuChecked(MenuItem::Pause));
    EXPECT_FALSE(MainTimer());
    EXPECT_TRUE(JoystickTimer());
    EXPECT_EQ(Form().Caption(), "Vozerore! 2 - Pause");
    Form().ChoosePause();
    EXPECT_TRUE(MainTimer());
    EXPECT_EQ(Form().Caption(), "Vozerore! 2");
    const std::string dump = runner.Dump();
    // Pausing and resuming each play the pause effect.
    EXPECT_NE(dump.find("\"sounds\":[[\"ID_WAVEPAUSE\",0],[\"ID_WAVEPAUSE\",0]]"), std::string::npos);
}

TEST_F(WindowLogic, SwitchingPlayersAsksEvenWhenIdleAndLeavesTheWindowIdle)
{
    runner.Boot();
    // Two players is already checked, so choosing it again asks nothing.
    Form().ChoosePlayers(2);
    EXPECT_TRUE(view.questions.empty()) << "the marked entry does nothing";

    // Choosing the other entry asks even without a match; No keeps two players.
    view.answer = false;
    Form().ChoosePlayers(1);
    EXPECT_EQ(view.questions, std::vector<std::string>{"ゲームの途中です。やり直しますか？"});
    EXPECT_EQ(Form().Records().options.Players, 2);
    EXPECT_TRUE(view.MenuChecked(MenuItem::TwoPlayers));

    // With a match running, Yes abandons it and leaves the window idle.
    Form().ChooseStart();
    view.answer = true;
    Form().ChoosePlayers(1);
    EXPECT_EQ(Form().Records().options.Players, 1);
    EXPECT_TRUE(view.MenuChecked(MenuItem::OnePlayer));
    EXPECT_FALSE(view.MenuChecked(MenuItem::TwoPlayers));
    EXPECT_FALSE(MainTimer()) << "the match is abandoned";
    EXPECT_FALSE(JoystickTimer());
    EXPECT_FALSE(view.MenuEnabled(MenuItem::Pause));
}

TEST_F(WindowLogic, DialogCommandsHoldTheTimers)
{
    runner.Boot();
    bool timersDuringCommand = true;
    // Records whether either timer was running while the command ran.
    auto command = [&] { timersDuringCommand = MainTimer() || JoystickTimer(); };

    Form().ChooseStart();
    Form().WithTimersHeld(command);
    EXPECT_FALSE(timersDuringCommand);
    EXPECT_TRUE(MainTimer());
    EXPECT_TRUE(JoystickTimer());

    Form().ChoosePause();
    // During a pause both timers stay off after the command.
    Form().WithTimersHeld(command);
    EXPECT_FALSE(MainTimer());
    EXPECT_FALSE(JoystickTimer()) << "a dialog opened during a pause leaves the joystick timer off";
}

TEST_F(WindowLogic, StartLaysTheWindowOutAgainWithTheCurrentOptions)
{
    runner.Boot();
    GameOptions& options = Form().Records().options;
    // ItemInterval1P = 3 gives weightInterval 25 (down from 50), ItemInterval2P = 0 gives 999999,
    // and the first weight comes due at the interval.
    options.ItemInterval1P = 3;
    options.ItemInterval2P = 0;
    options.Attack1P = 5;
    EXPECT_EQ(Form().Game().board1P.weightInterval, 50);
    Form().ChooseStart();
    EXPECT_EQ(Form().Game().board1P.weightInterval, 25);
    EXPECT_EQ(Form().Game().board2P.weightInterval, 999999);
    EXPECT_EQ(Form().Game().board1P.attack, 5);
    EXPECT_EQ(Form().Game().board1P.nextWeightAt, 25);
}

TEST_F(WindowLogic, ExitSavesTheSettings)
{
    runner.Boot();
    Form().Records().options.isSousai = true;
    MemoryIniFile stored;
    // Writes the options into the given settings store.
    Form().FormDestroy(stored);
    // Keys are the section and name joined by a backslash; true is stored as "1".
    EXPECT_EQ(stored.values.at("Vozerore2\\isSousai"), "1");
}

}  // namespace
