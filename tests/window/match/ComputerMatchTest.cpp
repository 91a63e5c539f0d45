#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "window/ComputerMatch.h"
#include "opponent/ComputerSeats.h"
#include "runner/SimRunner.h"
#include "../../support/ReplayedStates.h"

namespace {

ReplayHeader Described()
{
    ReplayHeader header;
    header.program = "test";
    header.date = "2026-12-13T04:00:00+00:00";
    return header;
}

// The last dump of a script the runner plays with its own computer players.
std::string PlayedState(const std::string& script)
{
    SimRunner runner(opponent::MakeComputerSeats);
    return LastDump(runner, script);
}

// The match played for watching is the match the runner's own `cpu` players play from
// a fresh start with the same options, to its last tick: its replay brings back that
// match exactly, and its header names both strengths and the winner.
TEST(ComputerMatch, IsTheRunnersMatchOfTheTwoStrengthsWrittenAsAReplay)
{
    struct Case {
        int left, right;
        std::int16_t eraseMode;
        bool offsetting;
        std::int32_t speedLeft, speedRight;
    } cases[] = {
        {1, 4, 0, false, 2, 2},
        {4, 1, 1, true, 2, 2},
        {2, 3, 1, false, 12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " against " << c.right);
        ComputerMatchRequest request;
        request.options.EraseMode = c.eraseMode;
        request.options.isSousai = c.offsetting;
        request.options.SelectBGM = 0;
        request.speeds = {c.speedLeft, c.speedRight};
        request.strengths = {c.left, c.right};
        const MatchRecorder::Replay replay = PlayComputerMatch(request, Described);
        ASSERT_FALSE(replay.text.empty());
        EXPECT_EQ(replay.header.program, "test");
        EXPECT_EQ(replay.header.players, 2);
        EXPECT_EQ(replay.header.rules, c.eraseMode == 0 ? 0 : 1);
        EXPECT_EQ(replay.header.leftComputer, c.left);
        EXPECT_EQ(replay.header.opponent, c.right);
        EXPECT_GT(replay.header.ticks, 0);
        EXPECT_LT(replay.header.ticks, kComputerMatchTickLimit);
        ASSERT_EQ(replay.header.ending, ReplayHeader::Ending::GameOver);
        EXPECT_TRUE(replay.header.winner == 1 || replay.header.winner == 2);

        std::ostringstream script;
        script << "set Players 2\nset SelectBGM 0\nset EraseMode " << c.eraseMode << "\nset isSousai "
               << (c.offsetting ? 1 : 0) << "\nboot\nspeed 0 " << c.speedLeft << "\nspeed 1 " << c.speedRight
               << "\ncpu 0 " << c.left << "\ncpu 1 " << c.right << "\nstart\ntick " << replay.header.ticks
               << "\ndump\n";
        const std::string played = GameStateOf(PlayedState(script.str()));
        const std::string replayed = GameStateOf(ReplayedState(replay.text));
        EXPECT_EQ(StateDifference(replayed, played), "");
        // The match is over: a board shows its win.
        EXPECT_NE(replayed.find("\"wins\":1"), std::string::npos);
    }
}

// A match still running at the limit is left there, as a match left in the window is:
// the replay ends with it and plays through in the runner.
TEST(ComputerMatch, StopsAtTheTickLimit)
{
    ComputerMatchRequest request;
    request.strengths = {4, 4};
    request.tickLimit = 60;
    const MatchRecorder::Replay replay = PlayComputerMatch(request, Described);
    EXPECT_EQ(replay.header.ending, ReplayHeader::Ending::Abandoned);
    EXPECT_EQ(replay.header.ticks, 60);
    EXPECT_EQ(replay.header.winner, 0);
    EXPECT_EQ(SimRunner::CheckReplay(replay.text).problem, ScriptProblem::None) << SimRunner::CheckReplay(replay.text).message;
}

// Whatever the window's options say, the match is one of two players; options and
// strengths out of range are brought into range rather than refused.
TEST(ComputerMatch, IsAlwaysATwoPlayerMatchWithinRange)
{
    ComputerMatchRequest request;
    request.options.Players = 1;
    request.options.Attack1P = 9;
    request.speeds = {0, 99};
    request.strengths = {0, 7};
    request.tickLimit = 10;
    const MatchRecorder::Replay replay = PlayComputerMatch(request, Described);
    EXPECT_EQ(replay.header.players, 2);
    EXPECT_EQ(replay.header.leftComputer, 1);
    EXPECT_EQ(replay.header.opponent, 4);
    for (const char* line : {"\nset Players 2\n", "\nset Attack1P 5\n", "\nspeed 0 2\n", "\nspeed 1 50\n"})
        EXPECT_NE(replay.text.find(line), std::string::npos) << line;
    EXPECT_EQ(SimRunner::CheckReplay(replay.text).problem, ScriptProblem::None);
}

}  // namespace
