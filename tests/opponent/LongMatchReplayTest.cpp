#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/MatchRecorder.h"
#include "runner/SimRunner.h"
#include "opponent/ComputerSeats.h"
#include "../support/ReplayedStates.h"

namespace {

// A ten-minute two-player match (4,000 ticks of 150 ms) between two computer players
// at full strength that send each other no nuisance, so that neither board fills: the
// computer changes its keys far more often than a person, and its presses are kept as
// plain keys. The replay stays small and brings the match back exactly.
TEST(LongMatchReplay, TenMinutesOfTwoPlayersStayUnder64KiBAndReplayExactly)
{
    SimRunner runner(opponent::MakeComputerSeats);
    std::string replay;
    std::string finalState;
    MatchRecorder recorder([] { return ReplayHeader{}; },
                           [&](MatchRecorder::Replay finished) {
                               replay = finished.text;
                               finalState = DumpState(runner.Form(), 0, {});
                           });
    std::ostringstream ignored;
    long line = 0;
    for (const char* command : {"set Players 2", "set Attack1P 0", "set Attack2P 0", "boot", "cpu 0 4", "cpu 1 4"})
        ASSERT_FALSE(runner.RunLine(command, ++line, ignored));
    runner.Form().SetRecorder(&recorder);
    ASSERT_FALSE(runner.RunLine("start", ++line, ignored));
    ASSERT_FALSE(runner.RunLine("tick 4010", ++line, ignored));
    ASSERT_FALSE(runner.Form().Game().board1P.gameOver || runner.Form().Game().board2P.gameOver);
    runner.Form().AbandonMatch();

    ASSERT_FALSE(replay.empty());
    EXPECT_LT(replay.size(), 64u * 1024u);
    std::cout << "[ replay  ] 4,000 ticks, two computer players: " << replay.size() << " bytes\n";

    EXPECT_EQ(StateDifference(GameStateOf(ReplayedState(replay)), GameStateOf(finalState)), "");
}

}  // namespace
