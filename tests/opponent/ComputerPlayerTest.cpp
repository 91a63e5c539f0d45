// The computer player sees what a person sees, plays through the keys of its own
// board only, and plays the same way whenever the same game is played.
#include <gtest/gtest.h>

#include <sstream>

#include "OpponentTestSupport.h"
#include "runner/SimRunner.h"
#include "opponent/ComputerPlayer.h"
#include "opponent/ComputerSeats.h"

namespace {

using namespace opponent_test;

bool AtSpawn(const opponent::PieceState& piece)
{
    return piece.x1 == 96 && piece.y1 == -32 && piece.x2 == 96 && piece.y2 == -64 && piece.grace == 0;
}

// A runner with the strongest player on both boards, ticked until player 1 has a
// new piece for the `pieces`-th time.
void PlayUntilNewPiece(SimRunner& runner, int eraseMode, int pieces)
{
    runner.SetOption("EraseMode", eraseMode);
    runner.Boot();
    runner.SetComputer(0, 4);
    runner.SetComputer(1, 4);
    runner.Form().ChooseStart();
    GameManager& game = runner.Form().Game();
    for (int seen = 0; seen < pieces;) {
        runner.Tick(1, {});
        ASSERT_TRUE(runner.View().TimerEnabled(Timer::Main)) << "the match ended early";
        const opponent::Sight sight = opponent::Look(game, runner.Form().Records().options, 0);
        if (!game.isStarting && sight.steering && AtSpawn(sight.piece))
            ++seen;
    }
}

TEST(FairView, WhatAPersonCannotSeeChangesNothing)
{
    for (int eraseMode : {0, 1}) {
        SimRunner plain, changed;
        PlayUntilNewPiece(plain, eraseMode, 12);
        PlayUntilNewPiece(changed, eraseMode, 12);
        GameManager& game = changed.Form().Game();
        GameOptions& options = changed.Form().Records().options;
        const opponent::Sight before = opponent::Look(game, options, 0);

        // The shared generator (and with it every piece still to come) and the
        // opponent's preview.
        changed.Form().Records().match.random.state ^= 0x5EEDF00Du;
        game.board2P.pair.nextKind1 = game.board2P.pair.nextKind1 % 4 + 1;
        game.board2P.pair.nextKind2 = game.board2P.pair.nextKind2 % 4 + 1;
        const opponent::Sight after = opponent::Look(game, options, 0);
        EXPECT_TRUE(after == before);

        opponent::ComputerPlayer first(0, opponent::Strength::ForLevel(4));
        opponent::ComputerPlayer second(0, opponent::Strength::ForLevel(4));
        const opponent::Route a = first.Decide(opponent::Look(plain.Form().Game(), plain.Form().Records().options, 0));
        const opponent::Route b = second.Decide(after);
        EXPECT_EQ(a.landing, b.landing);
        EXPECT_EQ(a.keys, b.keys);
        EXPECT_EQ(first.KeysFor(plain.Form().Game(), plain.Form().Records().options), second.KeysFor(game, options));

        // What a person does see is seen: the own preview.
        game.board1P.pair.nextKind1 = game.board1P.pair.nextKind1 % 4 + 1;
        EXPECT_FALSE(opponent::Look(game, options, 0) == before);
    }
}

// The keyboard the game reads while the computer plays.
struct SeatsFixture : ::testing::Test {
    HeldKeys person;
    KeyBindings bindings;
    opponent::ComputerSeats seats{person};
    Rig rig;

    SeatsFixture()
    {
        bindings.keyItem = {40, 25, 45, 28, 29, 23, 5, 6, 4, 9, 10, 13};
        bindings.DeriveKeyCodes();
        for (std::int32_t code : bindings.keyCode)
            person.down.insert(code);  // the person holds every key
    }
    bool Slot(int slot) { return seats.SlotHit(slot, bindings.keyCode[static_cast<std::size_t>(slot)]); }
};

TEST_F(SeatsFixture, WithoutAComputerEveryKeyIsThePersons)
{
    for (int slot = 0; slot < kKeySlots; ++slot)
        EXPECT_TRUE(Slot(slot)) << slot;
    EXPECT_FALSE(seats.KeyHit('Q'));
}

TEST_F(SeatsFixture, TheComputersSlotsIgnoreThePerson)
{
    StartPlay(rig, 2, 1);
    seats.Seat(1, 4);
    seats.ChooseKeys(rig.game, rig.records.options);  // nothing to press before a piece falls
    for (int slot = 0; slot < kActionsPerPlayer; ++slot)
        EXPECT_TRUE(Slot(slot)) << "player 1's slot " << slot;
    int pressed = 0;
    for (int slot = kActionsPerPlayer; slot < kKeySlots; ++slot)
        pressed += Slot(slot) ? 1 : 0;
    EXPECT_LT(pressed, kActionsPerPlayer) << "player 2's keys are the computer's";

    seats.Seat(1, 0);
    for (int slot = 0; slot < kKeySlots; ++slot)
        EXPECT_TRUE(Slot(slot)) << "the person plays again: " << slot;
}

// The computer answers for its slots, not for their keys: a person's slot bound to the
// same key as one of the computer's reads the person's key.
TEST_F(SeatsFixture, ASharedKeyStaysThePersonsOnThePersonsSlot)
{
    StartPlay(rig, 2, 1);
    seats.Seat(1, 4);
    seats.ChooseKeys(rig.game, rig.records.options);
    const std::int32_t shared = bindings.keyCode[kActionsPerPlayer + Drop];
    EXPECT_TRUE(seats.SlotHit(Drop, shared)) << "player 1's drop, on player 2's key, held by the person";
    person.down.erase(shared);
    EXPECT_FALSE(seats.SlotHit(Drop, shared)) << "and let go";
}

TEST_F(SeatsFixture, InAOnePlayerGameTheComputerTakesAllTwelveSlots)
{
    StartPlay(rig, 1, 0);
    seats.Seat(0, 4);
    for (int tick = 0; tick < 40; ++tick) {
        seats.ChooseKeys(rig.game, rig.records.options);
        for (int slot = kActionsPerPlayer; slot < kKeySlots; ++slot)
            EXPECT_FALSE(Slot(slot)) << "the second set stays up: " << slot;
    }
}

// The runner's `cpu` command.
std::string RunScript(const std::string& text, int& status)
{
    SimRunner runner(opponent::MakeComputerSeats);
    std::istringstream script(text);
    std::ostringstream out, errors;
    status = runner.Run(script, out, errors);
    return out.str() + errors.str();
}

TEST(RunnerCpu, AMatchOfComputersReplaysExactlyAndIgnoresTheirScriptedKeys)
{
    const std::string match = "set EraseMode 1\nboot\ncpu 0 4\ncpu 1 2\nstart\ntick 900\ndump\ntick 900\ndump\n";
    int status = -1;
    const std::string first = RunScript(match, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunScript(match, status), first);
    // Keys listed for a computer's board change nothing.
    std::string pressing = match;
    pressing.replace(pressing.find("tick 900"), 8, "tick 900 0 2 4 7 9 11");
    EXPECT_EQ(RunScript(pressing, status), first);
    // The computer does play.
    EXPECT_NE(RunScript("set EraseMode 1\nboot\nstart\ntick 900\ndump\ntick 900\ndump\n", status), first);
}

TEST(RunnerCpu, TheScriptTakesABoardBackWithLevelZero)
{
    int status = -1;
    const std::string computer = RunScript("boot\ncpu 0 3\nstart\ntick 60\ndump\n", status);
    const std::string script = RunScript("boot\ncpu 0 3\ncpu 0 0\nstart\ntick 60\ndump\n", status);
    EXPECT_EQ(script, RunScript("boot\nstart\ntick 60\ndump\n", status));
    EXPECT_NE(computer, script);
}

TEST(RunnerCpu, BadCpuLinesStopTheRun)
{
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"cpu 0 4\nboot\n", "line 1: cpu before boot"},
        {"boot\ncpu 2 4\n", "line 2: player must be 0 or 1"},
        {"boot\ncpu 0 5\n", "line 2: level must be 0"},
        {"boot\ncpu 0 -1\n", "line 2: level must be 0"},
        {"boot\ncpu 0\n", "line 2: usage: cpu P LEVEL"},
        {"boot\ncpu 0 x\n", "line 2: not a decimal integer"},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string output = RunScript(c.script, status);
        EXPECT_EQ(status, 2) << c.script;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.script << " → " << output;
    }
}

}  // namespace
